#include "TestSupport.h"
#include "WaylandTestTools.h"
#include "capture/ClipboardIntake.h"
#include "capture/LastClipboardText.h"
#include "capture/SelectionCopy.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "store/CoreDataRepository.h"

#include <gtest/gtest.h>

namespace {

// Copies made by other Wayland applications, taken into a real store the way zeraz does
// it on Wayland: the compositor's selection event drives the detector, no timer.
struct WaylandCaptureTest : ::testing::Test {
    TestEnvironment env;
    WaylandTestTools tools;
    std::unique_ptr<WaylandPasteboard> pasteboard;
    std::unique_ptr<CoreDataRepository> repository =
        std::make_unique<CoreDataRepository>(QStringLiteral("Clipboards"), env.dataHome());
    LastClipboardText lastString;
    std::unique_ptr<ClipboardIntake> intake;
    std::unique_ptr<SelectionCopy> detector;
    int copies = 0;
    int announcements = 0;

    void SetUp() override {
        const QString missing = WaylandTestTools::missing();
        if (!missing.isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true")) {
                FAIL() << missing.toStdString();
            }
            GTEST_SKIP() << missing.toStdString();
        }
        std::unique_ptr<WaylandConnection> connection = WaylandConnection::open(WaylandTestTools::display());
        ASSERT_NE(connection, nullptr);
        pasteboard = std::make_unique<WaylandPasteboard>(std::move(connection), WaylandPasteboard::Limits{});
        // What is on the clipboard already is the last text, as at the application's launch.
        ASSERT_TRUE(waitUntil([&] { return !pasteboard->isReading(); }));
        lastString.set(pasteboard->plainText());
        intake = std::make_unique<ClipboardIntake>(*pasteboard, *repository, lastString);
        detector = std::make_unique<SelectionCopy>(*pasteboard, [this] { return lastString.value(); });
        detector->setOnCopy([this] {
            ++copies;
            intake->clipboardDidChange();
        });
        QObject::connect(pasteboard.get(), &WaylandPasteboard::contentsChanged, [this] { ++announcements; });
        processEventsFor(200);
    }

    QStringList storedTexts() {
        QStringList texts;
        const FetchRequest request{
            CClipboardItem::entityName(), Predicate::all(), {{QStringLiteral("date"), false}}, {}};
        for (const ManagedObjectPtr& object : repository->fetchObjects(request)) {
            texts.append(std::static_pointer_cast<CClipboardItem>(object)->stringValue().value_or(QString()));
        }
        return texts;
    }
};

TEST_F(WaylandCaptureTest, CopyBecomesOneEntryWithoutPolling) {
    ASSERT_NE(tools.wlCopy("copied on wayland"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return storedTexts().size() == 1; }));
    EXPECT_EQ(storedTexts(), QStringList{QStringLiteral("copied on wayland")});

    // The same text copied again is not a new entry; another text is.
    ASSERT_NE(tools.wlCopy("copied on wayland"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return announcements == 2; }));
    EXPECT_EQ(copies, 1);
    ASSERT_NE(tools.wlCopy("https://example.org/a link"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return storedTexts().size() == 2; }));
    EXPECT_EQ(storedTexts().constFirst(), QStringLiteral("https://example.org/a link"));
}

TEST_F(WaylandCaptureTest, PasswordManagerCopyIsNotStored) {
    ASSERT_NE(tools.owner({QStringLiteral("--offer"), QStringLiteral("x-kde-passwordManagerHint"),
                           QStringLiteral("secret"), QStringLiteral("--offer"),
                           QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("hunter2")}),
              nullptr);
    ASSERT_TRUE(waitUntil([&] { return pasteboard->isConcealed(); }));
    // A later ordinary copy shows that everything before it has been handled.
    ASSERT_NE(tools.wlCopy("ordinary"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return storedTexts().size() == 1; }));
    EXPECT_EQ(storedTexts(), QStringList{QStringLiteral("ordinary")});
}

TEST_F(WaylandCaptureTest, NoCopyAfterStop) {
    detector->stop();
    ASSERT_NE(tools.wlCopy("after stop"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return pasteboard->plainText() == QStringLiteral("after stop"); }));
    processEventsFor(100);
    EXPECT_EQ(copies, 0);
    EXPECT_TRUE(storedTexts().isEmpty());
}

} // namespace
