#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <string>

// The real zeraz program started as a user would start it, but isolated: temporary XDG data,
// config and runtime folders and a session bus of its own (so the single-instance name and
// the tray are ours alone). Whatever the program prints is collected for failure messages.
// Stops the program and then the bus when it goes.
class ZerazProcess final {
public:
    ZerazProcess();
    ~ZerazProcess();
    ZerazProcess(const ZerazProcess&) = delete;
    ZerazProcess& operator=(const ZerazProcess&) = delete;

    // bin/zeraz of the build tree.
    static QString program();
    // Starts another zeraz program instead (an installed one).
    void setProgram(const QString& program) { m_program = program; }
    // False when the folders or the private bus could not be made.
    bool isReady() const { return !m_busAddress.isEmpty(); }

    QString busAddress() const { return m_busAddress; }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString settingsFile() const;
    QString storeFile() const;
    // Environment of a program run inside this isolated session.
    QProcessEnvironment environment() const;
    // A variable for the program's environment, set before start (e.g. WAYLAND_DISPLAY).
    void setEnvironmentValue(const QString& name, const QString& value) {
        m_extraEnvironment.insert(name, value);
    }

    // Writes a value into the settings file before start (e.g. "VLPreferences-icloud").
    void setSetting(const QString& key, const QVariant& value) const;
    // Marks this version as launched before (no settings window at start) and turns the cloud off.
    void skipFirstLaunch() const;

    bool start(const QStringList& arguments = {});
    // Waits until the start-up sequence has run (the cleanup date is stored near its end);
    // false when that did not happen or the program ended.
    bool waitUntilStartedUp(int timeoutMs = 20000);
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QProcess& process() { return m_process; }
    const QByteArray& output() const { return m_output; }
    std::string outputText() const { return m_output.toStdString(); }

    // Rows of a read-only query on Clipboards.sqlite; empty when the store does not exist yet.
    QList<QVariantList> queryStore(const QString& sql, const QVariantList& bindings = {}) const;

    // The first visible top-level window whose name matches `namePattern` (a regular expression,
    // as xdotool takes it), as the X server sees it.
    static std::optional<QRect> visibleWindow(const QString& namePattern);

private:
    QProcessEnvironment m_extraEnvironment;
    QTemporaryDir m_dir;
    QProcess m_bus;
    QString m_busAddress;
    QProcess m_process;
    QByteArray m_output;
    QString m_program;
};
