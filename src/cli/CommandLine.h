#pragma once

#include <QString>
#include <QStringList>

// What a `zeraz` command line asks for. Parsing needs no display and no bus: help, version
// and usage errors are answered before anything else starts.
struct CommandLineRequest {
    enum class Kind {
        StartApplication, // no command: the tray application
        Help,
        Version,
        SetCloudPassword,
        Command, // a command for the running zeraz
        UsageError,
    };

    Kind kind = Kind::StartApplication;
    // Command: show, hide, toggle, list, get, search, add, copy, delete, pause, resume, count.
    QString command;
    QString category = QStringLiteral("recent");
    int limit = 0; // 0: no limit
    int index = 0; // row number of get, copy and delete
    QString text;  // of search and add
    bool textFromStandardInput = false;
    bool json = false;
    // StartApplication: show the popup once started (a show or toggle that found no zeraz).
    bool showPopupAtStart = false;
    // UsageError: what is wrong, for the user.
    QString error;
};

class CommandLine final {
public:
    // `arguments` as the program got them, the program name first.
    static CommandLineRequest parse(const QStringList& arguments);
    // The --help text; `documentation` names the installed documentation folder (may be empty).
    static QString usage(const QString& documentation);

    // Given to the application when a show or toggle starts it.
    static constexpr const char* showPopupAtStartOption = "--show-popup-at-start";
};
