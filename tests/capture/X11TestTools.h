#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Foreign clipboard owners and synthetic input for tests under the private X server.
// Every process started here is stopped by its own PID when the object goes away.
class X11TestTools final {
public:
    X11TestTools() = default;
    ~X11TestTools();
    X11TestTools(const X11TestTools&) = delete;
    X11TestTools& operator=(const X11TestTools&) = delete;

    // `xclip -selection clipboard` (in the foreground) serving `contents` as `type`
    // (plain text when empty); returns once xclip owns the selection.
    QProcess* xclip(const QByteArray& contents, const QString& type = QString());
    // The owner helper with the given arguments; returns once it printed "ready".
    QProcess* owner(const QStringList& arguments);
    // Runs xdotool with the arguments and waits for it.
    static bool xdotool(const QStringList& arguments);
    // The plain text of the clipboard as another program sees it.
    static QByteArray readClipboard(const QString& type = QStringLiteral("UTF8_STRING"));

    static QString ownerProgram();

private:
    QProcess* start(const QString& program, const QStringList& arguments);
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
