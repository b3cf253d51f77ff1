/*
 * Runs the real program in a throwaway session and inspects what it leaves behind. The constructor
 * makes the temporary folders and starts a private dbus-daemon, whose address becomes the
 * program's DBUS_SESSION_BUS_ADDRESS. start reads environment() once, so extra variables must be
 * set before it. While the program runs, tests poll its settings file, query its SQLite store
 * read-only or ask xdotool about visible windows. The destructor stops the program before its bus.
 */
#include "ZerazProcess.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

// A program that is missing, fails or runs past ten seconds yields only what it printed so far,
// often an empty string.
QString runForOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

ZerazProcess::ZerazProcess() {
    // With no temporary folder the bus is never started, so m_busAddress stays empty and isReady
    // reports false.
    if (!m_dir.isValid()) {
        return;
    }
    for (const char* sub : {"data", "config/io.github.zeraz", "runtime"}) {
        QDir().mkpath(m_dir.filePath(QLatin1String(sub)));
    }
    // The runtime folder is made owner-only, the mode expected of XDG_RUNTIME_DIR.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                 QStringLiteral("--print-address=1")});
    // --print-address=1 makes the daemon write its address to standard output. The wait is for a
    // whole line, so a partial address is never read.
    if (m_bus.waitForStarted(5000) && waitUntil([&] { return m_bus.canReadLine(); }, 10000)) {
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    }
}

ZerazProcess::~ZerazProcess() {
    // The program gets a terminate and five seconds to quit cleanly before a kill, while its bus
    // still exists.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.kill(); // the daemon started above, by its PID
        m_bus.waitForFinished(2000);
    }
}

QString ZerazProcess::program() {
    return qEnvironmentVariable("ZERAZ_BINARY_DIR") + QStringLiteral("/bin/zeraz");
}

QString ZerazProcess::settingsFile() const {
    return m_dir.filePath(QStringLiteral("config/io.github.zeraz/zeraz.conf"));
}

QString ZerazProcess::storeFile() const {
    return m_dir.filePath(QStringLiteral("data/io.github.zeraz/Clipboards.sqlite"));
}

QProcessEnvironment ZerazProcess::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    // Inserted last, the extra values override the XDG and bus variables above when a name
    // repeats.
    env.insert(m_extraEnvironment);
    return env;
}

void ZerazProcess::setSetting(const QString& key, const QVariant& value) const {
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

void ZerazProcess::skipFirstLaunch() const {
    setSetting(QStringLiteral("VLPreferences-isFirstLaunch-1.0"), false);
    setSetting(QStringLiteral("VLPreferences-icloud"), false);
}

bool ZerazProcess::start(const QStringList& arguments) {
    m_process.setProcessEnvironment(environment());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Standard output and standard error are merged and appended on each readyRead, so output()
    // stays complete even if no test reads the process.
    QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
    m_process.start(m_program.isEmpty() ? program() : m_program, arguments);
    return m_process.waitForStarted(5000);
}

bool ZerazProcess::waitUntilStartedUp(int timeoutMs) {
    waitUntil(
        [&] {
            // A fresh QSettings on each poll re-reads the file that the program writes from its
            // own process.
            QSettings settings(settingsFile(), QSettings::IniFormat);
            return settings.contains(QStringLiteral("VLPreferences-lastCleanup")) || !isRunning();
        },
        timeoutMs);
    // waitUntil also returns true when the program has ended, so both conditions are checked again
    // here.
    return isRunning() && QSettings(settingsFile(), QSettings::IniFormat)
                              .contains(QStringLiteral("VLPreferences-lastCleanup"));
}

QList<QVariantList> ZerazProcess::queryStore(const QString& sql, const QVariantList& bindings) const {
    QList<QVariantList> rows;
    if (!QFile::exists(storeFile())) {
        return rows;
    }
    // A unique connection name keeps this short-lived connection apart from any other Qt SQL
    // connection.
    const QString name = QUuid::createUuid().toString();
    {
        // The inner block destroys db and query before removeDatabase, which Qt expects once no
        // handle to the connection remains.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(storeFile());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant& value : bindings) {
                query.addBindValue(value);
            }
            // A query that fails to prepare or run leaves rows empty, the same as one that matches
            // nothing.
            if (query.exec()) {
                const int columns = query.record().count();
                while (query.next()) {
                    QVariantList row;
                    for (int column = 0; column < columns; ++column) {
                        row.append(query.value(column));
                    }
                    rows.append(row);
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

std::optional<QRect> ZerazProcess::visibleWindow(const QString& namePattern) {
    const QString ids =
        runForOutput(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), namePattern});
    if (ids.isEmpty()) {
        return std::nullopt;
    }
    // Only the first matching window id is measured. --shell prints KEY=value lines.
    const QString shell =
        runForOutput(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                 QStringLiteral("--shell"), ids.split('\n').first()});
    QRect rect;
    for (const QString& line : shell.split('\n')) {
        const QStringList pair = line.split('=');
        // Lines that are not exactly a key and a value are skipped, and keys other than the four
        // below are ignored. For example, "X=10" moves the left edge to 10 and keeps the width.
        if (pair.size() != 2) {
            continue;
        }
        const int value = pair[1].toInt();
        if (pair[0] == QStringLiteral("X")) {
            rect.moveLeft(value);
        } else if (pair[0] == QStringLiteral("Y")) {
            rect.moveTop(value);
        } else if (pair[0] == QStringLiteral("WIDTH")) {
            rect.setWidth(value);
        } else if (pair[0] == QStringLiteral("HEIGHT")) {
            rect.setHeight(value);
        }
    }
    return rect;
}
