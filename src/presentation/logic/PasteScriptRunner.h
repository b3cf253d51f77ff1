#pragma once

// The user's paste script, seen from the history list: after an entry is put back on the
// clipboard the script makes the application in front paste it. The application installs the
// real runner; without one there is no script.
class PasteScriptRunner {
public:
    virtual ~PasteScriptRunner() = default;

    virtual bool isPasteScriptInstalled() = 0;
    virtual void runPasteScript() = 0;

    static PasteScriptRunner* shared();
    static void setShared(PasteScriptRunner* runner);
};
