#include "capture/SelectionCopy.h"
#include "platform/inmemory/InMemoryPasteboard.h"

#include <gtest/gtest.h>

namespace {

// Each announcement of newly read contents is checked at once.
TEST(SelectionCopyTest, AnnouncedSelectionReportsOnlyANewNonEmptyText) {
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::optional<QString> last;
        bool reported;
    };
    const Case cases[] = {
        {"no text (emptied, image, or a secret left unread)", std::nullopt, std::nullopt, false},
        {"empty text", QString(), std::nullopt, false},
        {"text equal to lastString", QStringLiteral("same"), QStringLiteral("same"), false},
        {"canonically equal to lastString", QStringLiteral("cafe\u0301"), QStringLiteral("caf\u00e9"), false},
        {"new text", QStringLiteral("new"), QStringLiteral("old"), true},
        {"text and no lastString yet", QStringLiteral("first"), std::nullopt, true},
    };
    InMemoryPasteboard pasteboard;
    std::optional<QString> lastString;
    SelectionCopy detector(pasteboard, [&] { return lastString; });
    int copies = 0;
    detector.setOnCopy([&] { ++copies; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copies = 0;
        lastString = c.last;
        pasteboard.setContents(c.text, std::nullopt);
        EXPECT_EQ(copies, c.reported ? 1 : 0);
    }

    detector.stop();
    copies = 0;
    pasteboard.setContents(QStringLiteral("after stop"), std::nullopt);
    detector.selectionChanged(); // one that was already on its way
    EXPECT_EQ(copies, 0);
}

} // namespace
