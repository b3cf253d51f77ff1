#include "paste/PortalPaste.h"
#include "TestSupport.h"
#include "platform/linux/PortalGlobalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTimer>

#include <gtest/gtest.h>

// The portal's shortcut list as the stand-in reads it off the bus.
struct FakeShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(FakeShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const FakeShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FakeShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A session of the stand-in portal; records that the client closed it.
class FakeSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    bool closed = false;
public Q_SLOTS:
    void Close() { closed = true; }
};

// A stand-in for the desktop portal's GlobalShortcuts interface on the private session bus,
// on a connection of its own: it creates sessions, binds what it is asked to (or declines),
// answers through Request objects' Response signals as the real portal does, and presses
// shortcuts on demand.
class FakeGlobalShortcutsPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
public:
    explicit FakeGlobalShortcutsPortal(bool withInterface = true)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("fake-portal-%1").arg(++s_connections))) {
        qDBusRegisterMetaType<FakeShortcut>();
        qDBusRegisterMetaType<QList<FakeShortcut>>();
        if (withInterface) {
            m_bus.registerObject(kPortalPath, this, QDBusConnection::ExportAllSlots);
        }
        registered = m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~FakeGlobalShortcutsPortal() override {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_bus.unregisterObject(kPortalPath);
        for (const auto& session : sessions) {
            m_bus.unregisterObject(session.first);
        }
        QDBusConnection::disconnectFromBus(m_bus.name());
    }

    void press(const QString& session, const QString& id) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPortalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                       QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
        m_bus.send(signal);
    }

    bool registered = false;
    bool declineBinding = false;
    QList<QPair<QString, std::shared_ptr<FakeSession>>> sessions;
    QList<FakeShortcut> boundShortcuts;

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap& options) {
        const QString request = requestPath(options);
        const QString session =
            QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                .arg(sender(), options.value(QStringLiteral("session_handle_token")).toString());
        auto object = std::make_shared<FakeSession>();
        m_bus.registerObject(session, object.get(), QDBusConnection::ExportAllSlots);
        sessions.append({session, object});
        respond(request, 0, {{QStringLiteral("session_handle"), session}});
        return QDBusObjectPath(request);
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath& /*session*/, const QList<FakeShortcut>& shortcuts,
                                  const QString& /*parentWindow*/, const QVariantMap& options) {
        const QString request = requestPath(options);
        if (declineBinding) {
            respond(request, 1, {});
            return QDBusObjectPath(request);
        }
        boundShortcuts = shortcuts;
        QList<FakeShortcut> bound;
        for (const FakeShortcut& shortcut : shortcuts) {
            bound.append(
                {shortcut.id,
                 {{QStringLiteral("description"), shortcut.properties.value(QStringLiteral("description"))},
                  {QStringLiteral("trigger_description"), QStringLiteral("Press Alt+V")}}});
        }
        respond(request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
        return QDBusObjectPath(request);
    }

private:
    QString sender() const {
        QString name = message().service().mid(1);
        name.replace(QLatin1Char('.'), QLatin1Char('_'));
        return name;
    }
    QString requestPath(const QVariantMap& options) const {
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(sender(), options.value(QStringLiteral("handle_token")).toString());
    }
    // The Response follows the method's reply, as with the real portal.
    void respond(const QString& request, uint code, const QVariantMap& results) {
        QTimer::singleShot(0, this, [this, request, code, results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << code << results;
            m_bus.send(signal);
        });
    }

    static inline int s_connections = 0;
    QDBusConnection m_bus;
};

struct PortalPasteTest : ::testing::Test {
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true")) {
                FAIL() << "no session bus (run through scripts/test-env.sh)";
            }
            GTEST_SKIP() << "no session bus (run through scripts/test-env.sh)";
        }
    }
    PortalGlobalShortcuts shortcuts{QDBusConnection::sessionBus()};
};

TEST_F(PortalPasteTest, StoredShortcutIsProposedAndItsPressOpensTheHistory) {
    FakeGlobalShortcutsPortal portal;
    ASSERT_TRUE(portal.registered);
    PortalPaste paste(shortcuts, Shortcut(9, Shortcut::OptionFlag));
    int opened = 0;
    paste.setOnPaste([&] { ++opened; });
    ASSERT_TRUE(waitUntil([&] { return paste.isBound(); }));
    ASSERT_EQ(portal.boundShortcuts.size(), 1);
    EXPECT_EQ(portal.boundShortcuts[0].id, QStringLiteral("show-history"));
    EXPECT_EQ(portal.boundShortcuts[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("ALT+v"));
    EXPECT_FALSE(
        portal.boundShortcuts[0].properties.value(QStringLiteral("description")).toString().isEmpty());
    EXPECT_EQ(paste.triggerDescription(), QStringLiteral("Press Alt+V"));

    const QString session = portal.sessions.constLast().first;
    portal.press(session, QStringLiteral("show-history"));
    ASSERT_TRUE(waitUntil([&] { return opened == 1; }));
    // Another id, or a press in a session that is not ours, opens nothing.
    portal.press(session, QStringLiteral("something-else"));
    portal.press(QStringLiteral("/org/freedesktop/portal/desktop/session/other/s"),
                 QStringLiteral("show-history"));
    processEventsFor(200);
    EXPECT_EQ(opened, 1);
}

TEST_F(PortalPasteTest, NewShortcutClosesTheOldSession) {
    FakeGlobalShortcutsPortal portal;
    int opened = 0;
    {
        PortalPaste first(shortcuts, Shortcut(9, Shortcut::OptionFlag));
        ASSERT_TRUE(waitUntil([&] { return first.isBound(); }));
    }
    PortalPaste second(shortcuts, Shortcut(9, Shortcut::ShiftFlag | Shortcut::CommandFlag));
    second.setOnPaste([&] { ++opened; });
    ASSERT_TRUE(waitUntil([&] { return second.isBound(); }));
    ASSERT_EQ(portal.sessions.size(), 2);
    EXPECT_TRUE(waitUntil([&] { return portal.sessions[0].second->closed; }));
    EXPECT_EQ(portal.boundShortcuts[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("SHIFT+LOGO+v"));
    portal.press(portal.sessions[0].first, QStringLiteral("show-history"));
    portal.press(portal.sessions[1].first, QStringLiteral("show-history"));
    ASSERT_TRUE(waitUntil([&] { return opened >= 1; }));
    processEventsFor(100);
    EXPECT_EQ(opened, 1);
}

TEST_F(PortalPasteTest, WithoutTheInterfaceTheShortcutIsUnavailableAndSaysWhy) {
    struct Case {
        const char* name;
        bool portal;
        bool withInterface;
        bool decline;
        QString reason;
    };
    const Case cases[] = {
        {"no portal at all", false, false, false, QStringLiteral("no desktop portal on the session bus")},
        {"a portal without global shortcuts (GNOME)", true, false, false,
         QStringLiteral("the desktop portal offers no global shortcuts")},
        {"the user declined", true, true, true,
         QStringLiteral("the shortcut was not bound (declined in the desktop's dialog)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FakeGlobalShortcutsPortal> portal;
        if (c.portal) {
            portal = std::make_unique<FakeGlobalShortcutsPortal>(c.withInterface);
            portal->declineBinding = c.decline;
        }
        PortalPaste paste(shortcuts, Shortcut(9, Shortcut::OptionFlag));
        ASSERT_TRUE(waitUntil([&] { return !paste.unavailableReason().isEmpty(); }));
        EXPECT_FALSE(paste.isBound());
        EXPECT_EQ(paste.unavailableReason(), c.reason);
    }
}

TEST(PortalPasteTriggerTest, StoredShortcutsBecomeTriggersOfTheShortcutsSpecification) {
    struct Case {
        quint64 keyCode;
        quint64 flags;
        const char* trigger;
    };
    const Case cases[] = {
        {9, Shortcut::OptionFlag, "ALT+v"},
        {9, Shortcut::ShiftFlag | Shortcut::CommandFlag, "SHIFT+LOGO+v"},
        {8, Shortcut::ControlFlag | Shortcut::OptionFlag, "CTRL+ALT+c"},
        {50, 0, "grave"},
        {10, 0, "less"},
        {29, Shortcut::CommandFlag, "LOGO+0"},
        {122, 0, "F1"},
        {200, Shortcut::OptionFlag, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        EXPECT_EQ(PortalPaste::triggerFor(Shortcut(c.keyCode, c.flags)), QString::fromLatin1(c.trigger));
    }
}

} // namespace

#include "PortalPasteTest.moc"
