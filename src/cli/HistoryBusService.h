#pragma once

#include "cli/HistoryCommands.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QVariantMap>

class RecordingPause;

// The running zeraz on the session bus: the interface "io.github.zeraz" at "/io/github/zeraz",
// through which `zeraz <command>` (or any D-Bus client) shows the popup, reads and changes the
// history and pauses recording. Entries travel as a{sv} dictionaries with the keys "index",
// "category", "date" (ISO 8601), "text" (or "preview" for large entries in lists) and "length".
// Refused calls get one of the errors of CommandBus with a message for the user.
//
// The popup and the last-text bookkeeping belong to the application: it follows the signals.
class HistoryBusService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.zeraz")
    // What introspection shows, with names for the results.
    Q_CLASSINFO("D-Bus Introspection", "  <interface name=\"io.github.zeraz\">\n"
                                       "    <method name=\"Show\"/>\n"
                                       "    <method name=\"Hide\"/>\n"
                                       "    <method name=\"Toggle\"/>\n"
                                       "    <method name=\"List\">\n"
                                       "      <arg name=\"category\" type=\"s\" direction=\"in\"/>\n"
                                       "      <arg name=\"limit\" type=\"i\" direction=\"in\"/>\n"
                                       "      <arg name=\"entries\" type=\"aa{sv}\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"Get\">\n"
                                       "      <arg name=\"category\" type=\"s\" direction=\"in\"/>\n"
                                       "      <arg name=\"index\" type=\"i\" direction=\"in\"/>\n"
                                       "      <arg name=\"entry\" type=\"a{sv}\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"Search\">\n"
                                       "      <arg name=\"text\" type=\"s\" direction=\"in\"/>\n"
                                       "      <arg name=\"limit\" type=\"i\" direction=\"in\"/>\n"
                                       "      <arg name=\"entries\" type=\"aa{sv}\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"Add\">\n"
                                       "      <arg name=\"text\" type=\"s\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"Copy\">\n"
                                       "      <arg name=\"category\" type=\"s\" direction=\"in\"/>\n"
                                       "      <arg name=\"index\" type=\"i\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"Delete\">\n"
                                       "      <arg name=\"category\" type=\"s\" direction=\"in\"/>\n"
                                       "      <arg name=\"index\" type=\"i\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"Count\">\n"
                                       "      <arg name=\"category\" type=\"s\" direction=\"in\"/>\n"
                                       "      <arg name=\"count\" type=\"i\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"Pause\"/>\n"
                                       "    <method name=\"Resume\"/>\n"
                                       "    <signal name=\"PausedChanged\">\n"
                                       "      <arg name=\"paused\" type=\"b\"/>\n"
                                       "    </signal>\n"
                                       "    <property name=\"Paused\" type=\"b\" access=\"read\"/>\n"
                                       "  </interface>\n")
    Q_PROPERTY(bool Paused READ isPaused)
public:
    HistoryBusService(HistoryCommands& commands, RecordingPause& pause, QObject* parent = nullptr);

    // Puts this object at its path on `bus`; owning the service name is the caller's part.
    bool registerOn(QDBusConnection bus);

    bool isPaused() const;

    // The methods as they are named on the bus.
public Q_SLOTS:
    Q_SCRIPTABLE void Show();
    Q_SCRIPTABLE void Hide();
    Q_SCRIPTABLE void Toggle();
    Q_SCRIPTABLE QList<QVariantMap> List(const QString& category, int limit);
    Q_SCRIPTABLE QVariantMap Get(const QString& category, int index);
    Q_SCRIPTABLE QList<QVariantMap> Search(const QString& text, int limit);
    Q_SCRIPTABLE void Add(const QString& text);
    Q_SCRIPTABLE void Copy(const QString& category, int index);
    Q_SCRIPTABLE void Delete(const QString& category, int index);
    Q_SCRIPTABLE int Count(const QString& category);
    Q_SCRIPTABLE void Pause();
    Q_SCRIPTABLE void Resume();

Q_SIGNALS:
    Q_SCRIPTABLE void PausedChanged(bool paused);

    // For the application (not on the bus).
    void showRequested();
    void hideRequested();
    void toggleRequested();
    // `text` went onto the clipboard: it is not a new copy.
    void textCopied(const QString& text);

private:
    std::optional<HistoryCommands::Category> category(const QString& name);
    void replyError(const HistoryCommands::Error& error);
    static QVariantMap toMap(const HistoryCommands::Entry& entry);

    HistoryCommands& m_commands;
    RecordingPause& m_pause;
};
