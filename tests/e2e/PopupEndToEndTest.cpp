// The history popup of the real zeraz program: Alt+V opens it at the pointer, the arrows and
// Return or a digit paste an entry and close it, Escape and a click elsewhere close it, and a
// copy made while it is open appears at its top.
#include "../capture/X11TestTools.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

QString zerazProgram() {
    return qEnvironmentVariable("ZERAZ_BINARY_DIR") + QStringLiteral("/bin/zeraz");
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

struct PopupEndToEndTest : ::testing::Test {
    QTemporaryDir dir;
    X11TestTools tools;
    QProcess bus;
    QString busAddress;
    QProcess zeraz;
    QByteArray output;

    void SetUp() override {
        ASSERT_TRUE(QFile::exists(zerazProgram())) << zerazProgram().toStdString();
        for (const char* sub : {"data", "config/io.github.zeraz", "runtime"}) {
            QDir().mkpath(dir.filePath(QLatin1String(sub)));
        }
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Not the first launch (no settings window in the way), no cloud.
        QSettings settings(dir.filePath(QStringLiteral("config/io.github.zeraz/zeraz.conf")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("VLPreferences-isFirstLaunch-1.0"), false);
        settings.setValue(QStringLiteral("VLPreferences-icloud"), false);
        settings.sync();

        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                   QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return bus.canReadLine(); }, 10000));
        busAddress = QString::fromUtf8(bus.readLine()).trimmed();
    }

    void TearDown() override {
        if (zeraz.state() != QProcess::NotRunning) {
            zeraz.terminate();
            if (!zeraz.waitForFinished(5000)) {
                zeraz.kill();
                zeraz.waitForFinished(2000);
            }
        }
        for (const QString& name : QSqlDatabase::connectionNames()) {
            QSqlDatabase::removeDatabase(name);
        }
        bus.kill();
        bus.waitForFinished(2000);
    }

    void startZeraz() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        zeraz.setProcessEnvironment(env);
        zeraz.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&zeraz, &QProcess::readyRead, [this] { output += zeraz.readAll(); });
        zeraz.start(zerazProgram(), {});
        ASSERT_TRUE(zeraz.waitForStarted(5000));
    }

    int storedEntries() {
        const QString file = dir.filePath(QStringLiteral("data/io.github.zeraz/Clipboards.sqlite"));
        int count = 0;
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (QFile::exists(file) && db.open()) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT COUNT(*) FROM CClipboardItem")) && query.next()) {
                    count = query.value(0).toInt();
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return count;
    }

    void copy(const QByteArray& text) {
        const int before = storedEntries();
        ASSERT_NE(tools.xclip(text), nullptr);
        ASSERT_TRUE(waitUntil([&] { return storedEntries() == before + 1; }, 10000)) << output.toStdString();
    }

    // The popup's window as the X server sees it: none while it is closed.
    std::optional<QRect> popup() {
        const QString ids =
            run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), QStringLiteral("^zeraz$")});
        if (ids.isEmpty()) {
            return std::nullopt;
        }
        const QString shell =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), ids.split('\n').first()});
        QRect rect;
        for (const QString& line : shell.split('\n')) {
            const QStringList pair = line.split('=');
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

    bool key(const QStringList& keys) {
        return X11TestTools::xdotool(QStringList{QStringLiteral("key")} + keys);
    }

    // Alt+V until the popup shows (the hotkey is registered a moment after start-up).
    void openPopup() {
        ASSERT_TRUE(waitUntil(
            [&] {
                if (popup()) {
                    return true;
                }
                key({QStringLiteral("alt+v")});
                return waitUntil([&] { return popup().has_value(); }, 1500);
            },
            20000))
            << output.toStdString();
        processEventsFor(300); // the navigation keys are taken once it shows
    }

    bool closes() {
        return waitUntil([&] { return !popup().has_value(); }, 5000);
    }

    QString clipboard() { return QString::fromUtf8(X11TestTools::readClipboard()); }
};

TEST_F(PopupEndToEndTest, OpensAtThePointerPastesByKeysAndCloses) {
    startZeraz();
    processEventsFor(1500);
    for (const char* text : {"one", "two", "three", "four"}) {
        copy(text);
    }

    ASSERT_TRUE(
        X11TestTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("500")}));
    openPopup();
    const std::optional<QRect> placed = popup();
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->x(), 600);
    EXPECT_EQ(placed->y(), 50);
    EXPECT_EQ(placed->width(), 345);
    EXPECT_EQ(placed->height(), 1024 - 100);

    // Newest first: four, three, two, one. Down, Down, Return: the third.
    ASSERT_TRUE(key({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
    ASSERT_TRUE(closes());
    EXPECT_TRUE(waitUntil([&] { return clipboard() == QStringLiteral("two"); }, 5000))
        << clipboard().toStdString();

    // Now two, four, three, one: the digit 2 chooses the second row.
    openPopup();
    ASSERT_TRUE(key({QStringLiteral("2")}));
    ASSERT_TRUE(closes());
    EXPECT_TRUE(waitUntil([&] { return clipboard() == QStringLiteral("four"); }, 5000))
        << clipboard().toStdString();

    openPopup();
    ASSERT_TRUE(key({QStringLiteral("Escape")}));
    EXPECT_TRUE(closes());

    openPopup();
    ASSERT_TRUE(X11TestTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("100"),
                                       QStringLiteral("300"), QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(closes());
    EXPECT_EQ(clipboard(), QStringLiteral("four")); // closing chose nothing
}

TEST_F(PopupEndToEndTest, ACopyMadeWhileOpenAppearsAtTheTop) {
    startZeraz();
    processEventsFor(1500);
    copy("older");
    copy("newer");
    ASSERT_TRUE(
        X11TestTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("400")}));
    openPopup();

    copy("made while open");
    processEventsFor(300);
    // The open list moved down by one: the second row is now what was on top.
    ASSERT_TRUE(key({QStringLiteral("2")}));
    ASSERT_TRUE(closes());
    EXPECT_TRUE(waitUntil([&] { return clipboard() == QStringLiteral("newer"); }, 5000))
        << clipboard().toStdString();
}

} // namespace
