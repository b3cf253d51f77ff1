#pragma once

// The user's paste script, seen from the history list: after an entry is put back on the
// clipboard the script makes the application in front paste it. The application hands the
// list the real runner.
class PasteScriptRunner {
public:
    virtual ~PasteScriptRunner() = default;

    virtual bool isPasteScriptInstalled() = 0;
    virtual void runPasteScript() = 0;
};
