#pragma once

#include <QString>

#include <optional>

// Runs the user's paste script: an executable file "paste.sh" that the user placed in this
// application's own scripts folder, $XDG_DATA_HOME/<BundleIdentifier>/Application Scripts/.
// It is started without a shell and without arguments, and nothing waits for it.
class SandboxedAppleScript final {
public:
    static constexpr const char* PasteScriptName = "paste.sh";

    // The scripts folder (created with mode 0700 when missing); none when it cannot be made.
    std::optional<QString> scriptsDirectory() const;
    bool isPasteScriptInstalled() const;
    // Starts the script. A script that cannot be started prints "catch"; when it ends, two
    // lines say how (its exit status, then its failure or an empty line).
    void runPasteScript() const;

    // One shell command that installs the example paste script (it needs wtype or ydotool in a
    // Wayland session, xdotool under X11).
    static QString pasteScriptInstallCommand();
    static QString pasteScriptPath(const QString& scriptsDirectory);
};

using UserScriptRunner = SandboxedAppleScript;
