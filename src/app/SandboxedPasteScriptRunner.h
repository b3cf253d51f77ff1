#pragma once

#include "paste/SandboxedAppleScript.h"
#include "presentation/logic/PasteScriptRunner.h"

// The history list runs the user's paste script after putting an entry back.
class SandboxedPasteScriptRunner final : public PasteScriptRunner {
public:
    bool isPasteScriptInstalled() override { return m_script.isPasteScriptInstalled(); }
    void runPasteScript() override { m_script.runPasteScript(); }

private:
    SandboxedAppleScript m_script;
};
