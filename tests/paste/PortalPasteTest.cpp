/*
 * Tests PortalPaste against a fake global-shortcuts portal on the test session bus: the client
 * talks through PortalGlobalShortcuts on the shared session connection, while each fake portal
 * gets its own named connection so the two are separate peers. PortalPaste binds a "show-history"
 * shortcut whose preferred trigger is derived from the stored Shortcut, and counts a press only
 * for that id in its own session. Replacing a PortalPaste closes the old session, and a missing or
 * declining portal leaves a reason string instead of a binding.
 */
#include "paste/PortalPaste.h"
#include "FakeGlobalShortcutsPortal.h"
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

namespace {

struct PortalPasteTest : ::testing::Test {
    void SetUp() override {
        // Without a session bus no test here can run; CI treats that as a failure, elsewhere it is
        // a skip.
        if (!QDBusConnection::sessionBus().isConnected()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true")) {
                FAIL() << "no session bus (run through scripts/test-env.sh)";
            }
            GTEST_SKIP() << "no session bus (run through scripts/test-env.sh)";
        }
    }
    // The stand-in's own connection to the test session's bus, apart from the client's.
    static QDBusConnection portalBus() {
        // The static counter keeps every connection name in the process unique, e.g. fake-portal-1
        // then fake-portal-2, so each fake gets a fresh connection.
        static int connections = 0;
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("fake-portal-%1").arg(++connections));
    }
    PortalGlobalShortcuts shortcuts{QDBusConnection::sessionBus()};
};

TEST_F(PortalPasteTest, StoredShortcutIsProposedAndItsPressOpensTheHistory) {
    FakeGlobalShortcutsPortal portal(portalBus());
    ASSERT_TRUE(portal.registered);
    PortalPaste paste(shortcuts, Shortcut(9, Shortcut::OptionFlag));
    int opened = 0;
    paste.setOnPaste([&] { ++opened; });
    // Binding runs over D-Bus asynchronously, so the test waits until isBound turns true.
    ASSERT_TRUE(waitUntil([&] { return paste.isBound(); }));
    ASSERT_EQ(portal.boundShortcuts.size(), 1);
    EXPECT_EQ(portal.boundShortcuts[0].id, QStringLiteral("show-history"));
    // Key code 9 with OptionFlag becomes "ALT+v", the same as the first row of the trigger table
    // below.
    EXPECT_EQ(portal.boundShortcuts[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("ALT+v"));
    EXPECT_FALSE(
        portal.boundShortcuts[0].properties.value(QStringLiteral("description")).toString().isEmpty());
    EXPECT_EQ(paste.triggerDescription(), QStringLiteral("Press Alt+V"));

    // Each session entry pairs the session's object path with an object that records whether it
    // was closed; the last one is the session this PortalPaste opened.
    const QString session = portal.sessions.constLast().first;
    portal.press(session, QStringLiteral("show-history"));
    ASSERT_TRUE(waitUntil([&] { return opened == 1; }));
    // Another id, or a press in a session that is not ours, opens nothing.
    portal.press(session, QStringLiteral("something-else"));
    portal.press(QStringLiteral("/org/freedesktop/portal/desktop/session/other/s"),
                 QStringLiteral("show-history"));
    // Waiting lets any wrongly accepted press arrive before checking that opened stayed at 1.
    processEventsFor(200);
    EXPECT_EQ(opened, 1);
}

TEST_F(PortalPasteTest, NewShortcutClosesTheOldSession) {
    FakeGlobalShortcutsPortal portal(portalBus());
    int opened = 0;
    {
        PortalPaste first(shortcuts, Shortcut(9, Shortcut::OptionFlag));
        ASSERT_TRUE(waitUntil([&] { return first.isBound(); }));
    }
    PortalPaste second(shortcuts, Shortcut(9, Shortcut::ShiftFlag | Shortcut::CommandFlag));
    second.setOnPaste([&] { ++opened; });
    ASSERT_TRUE(waitUntil([&] { return second.isBound(); }));
    ASSERT_EQ(portal.sessions.size(), 2);
    // The close arrives over D-Bus, so it is awaited rather than checked at once.
    EXPECT_TRUE(waitUntil([&] { return portal.sessions[0].second->closed; }));
    EXPECT_EQ(portal.boundShortcuts[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("SHIFT+LOGO+v"));
    // A press in the closed first session must not count; only the second session's press raises
    // opened to 1.
    portal.press(portal.sessions[0].first, QStringLiteral("show-history"));
    portal.press(portal.sessions[1].first, QStringLiteral("show-history"));
    ASSERT_TRUE(waitUntil([&] { return opened >= 1; }));
    // The extra 100 ms gives a stray press from the old session time to show up.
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
    // The cases differ in what the fake offers: no portal object, a portal lacking the interface,
    // or one that declines binding, and each expects its own reason text.
    const Case cases[] = {
        {"no portal at all", false, false, false, QStringLiteral("no desktop portal on the session bus")},
        {"a portal without global shortcuts (GNOME)", true, false, false,
         QStringLiteral("the desktop portal offers no global shortcuts")},
        {"the user declined", true, true, true,
         QStringLiteral("the shortcut was not bound (declined in the desktop's dialog)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake is destroyed at the end of each pass, after paste, since locals go in reverse
        // order.
        std::unique_ptr<FakeGlobalShortcutsPortal> portal;
        if (c.portal) {
            portal = std::make_unique<FakeGlobalShortcutsPortal>(portalBus(), c.withInterface);
            portal->declineBinding = c.decline;
        }
        PortalPaste paste(shortcuts, Shortcut(9, Shortcut::OptionFlag));
        // The reason is filled in asynchronously; a non-empty value shows that PortalPaste has
        // given up on binding.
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
    // Unmodified keys give a bare key name, Command maps to LOGO, and key code 200 gives an empty
    // trigger even with a modifier.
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
