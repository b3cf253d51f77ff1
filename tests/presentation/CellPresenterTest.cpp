/*
 * Drives CellPresenter::configure against a FakeCell that records every call the presenter makes
 * on its ClipboardCellView. The tests check which buttons a row shows in each category, which rows
 * get a digit-key number, when rich text wins over plain text, and that a presenter without a cell
 * does nothing. Each case builds a fresh cell and presenter, sets presenter.cell, and calls
 * configure with an entry from the fixture's add, the shown category and the row.
 */
#include "PresentationFixture.h"

#include "presentation/logic/CellPresenter.h"
#include "presentation/logic/ClipboardCellView.h"

namespace {

// Keeps what the row presenter wrote. RTF "reads" when it starts like an RTF document.
class FakeCell final : public ClipboardCellView {
public:
    void setRowIndex(int row) override { rowIndex = row; }
    void setIndex(std::optional<int> value) override { index = value; }
    void clearText() override {
        text.clear();
        rich = false;
    }
    // Only data starting with {\rtf is accepted, as a reader that rejects anything else would. The
    // return value tells the presenter whether it must fall back to plain text.
    bool setRtfText(const QByteArray& rtf) override {
        rich = rtf.startsWith("{\\rtf");
        text = rich ? QString::fromUtf8(rtf) : QString();
        return rich;
    }
    void setPlainText(const QString& value) override { text = value; }
    void setLinkButtonVisible(bool visible) override { link = visible; }
    void setSnippetButtonVisible(bool visible) override { snippet = visible; }
    void setProtectedButtonVisible(bool visible) override { protect = visible; }
    // The label is built from whatever index was set before, so the test can see that the two
    // agree.
    void updateIndexLabel() override { label = index ? QString::number(*index) : QString(); }
    // Counts calls, so a case can demand exactly one refresh per configure.
    void updateTrackingAreas() override { ++trackingUpdates; }

    int rowIndex = -1;
    // The fields start with stale values (index 99, text and label "stale"), so a presenter that
    // skips a setter instead of clearing it is caught.
    std::optional<int> index = 99;
    QString text = QStringLiteral("stale");
    bool rich = false;
    bool link = false;
    bool snippet = false;
    bool protect = false;
    QString label = QStringLiteral("stale");
    int trackingUpdates = 0;
};

using CellPresenterTest = PresentationFixture;

// From the table: the link button follows whether the text holds a link, except in url, where it
// always shows. The snippet button shows only in recent. The protected button shows everywhere
// except protected.
TEST_F(CellPresenterTest, ButtonsFollowTheShownCategory) {
    const auto withLink = add(QStringLiteral("go to www.example.org now"));
    const auto withoutLink = add(QStringLiteral("just words"));
    struct Case {
        CClipboardItemKind shown;
        bool hasLink;
        bool link, snippet, protect;
    };
    const Case cases[] = {
        {CClipboardItemKind::recent, true, true, true, true},
        {CClipboardItemKind::recent, false, false, true, true},
        {CClipboardItemKind::url, false, true, false, true}, // links always offer "open"
        {CClipboardItemKind::snippet, true, true, false, true},
        {CClipboardItemKind::snippet, false, false, false, true},
        {CClipboardItemKind::mobile, false, false, false, true},
        {CClipboardItemKind::protected_, true, true, false, false},
        {CClipboardItemKind::protected_, false, false, false, false},
    };
    for (const Case& c : cases) {
        FakeCell cell;
        CellPresenter presenter(m_trust);
        presenter.cell = &cell;
        presenter.configure(c.hasLink ? *withLink : *withoutLink, c.shown, 0);
        const std::string label =
            clipboardItemKindName(c.shown).toStdString() + (c.hasLink ? " link" : " text");
        EXPECT_EQ(cell.link, c.link) << label;
        EXPECT_EQ(cell.snippet, c.snippet) << label;
        EXPECT_EQ(cell.protect, c.protect) << label;
        EXPECT_EQ(cell.trackingUpdates, 1);
    }
}

// Numbers appear only when m_trust is trusted and keyboard navigation is on, and only for the
// first ten rows. Row 0 gives 1, row 8 gives 9 and row 9 gives 0, following the digit keys 1 to 9
// then 0. Row 10 and later, or either condition off, gives no number and an empty label. rowIndex
// is set to the row in every case.
TEST_F(CellPresenterTest, RowsOneToTenAreNumberedForTheDigitKeys) {
    const auto item = add(QStringLiteral("entry"));
    struct Case {
        bool trusted;
        bool navigation;
        int row;
        std::optional<int> index;
    };
    const Case cases[] = {
        {true, true, 0, 1},    {true, true, 8, 9},   {true, true, 9, 0},   {true, true, 10, {}},
        {true, true, 500, {}}, {false, true, 0, {}}, {true, false, 0, {}}, {false, false, 3, {}},
    };
    for (const Case& c : cases) {
        m_trust.setTrusted(c.trusted);
        setSetting(UserPreferences::enableKeyboardNavigation, c.navigation);
        FakeCell cell;
        CellPresenter presenter(m_trust);
        presenter.cell = &cell;
        presenter.configure(*item, CClipboardItemKind::recent, c.row);
        EXPECT_EQ(cell.rowIndex, c.row);
        EXPECT_EQ(cell.index, c.index) << c.trusted << c.navigation << c.row;
        EXPECT_EQ(cell.label, c.index ? QString::number(*c.index) : QString()) << c.row;
    }
}

// Readable RTF is shown as rich text. Empty or unreadable RTF falls back to the plain string. With
// neither, the stale text is cleared to an empty string.
TEST_F(CellPresenterTest, RichTextWhenReadablePlainTextOtherwise) {
    struct Case {
        std::optional<QString> text;
        std::optional<QString> rtf;
        QString shown;
        bool rich;
    };
    const Case cases[] = {
        {QStringLiteral("plain"), QStringLiteral("{\\rtf1 rich}"), QStringLiteral("{\\rtf1 rich}"), true},
        {QStringLiteral("plain"), QString(), QStringLiteral("plain"), false},
        {QStringLiteral("plain"), QStringLiteral("not rtf at all"), QStringLiteral("plain"), false},
        {std::nullopt, std::nullopt, QString(), false},
    };
    for (const Case& c : cases) {
        // The RTF goes in as add's third argument. setStringValue then overrides the text, so a
        // case can have no text at all.
        const auto item = add(QStringLiteral("x"), CClipboardItemKind::recent, c.rtf);
        item->setStringValue(c.text);
        FakeCell cell;
        CellPresenter presenter(m_trust);
        presenter.cell = &cell;
        presenter.configure(*item, CClipboardItemKind::recent, 0);
        EXPECT_EQ(cell.text, c.shown);
        EXPECT_EQ(cell.rich, c.rich);
        // Without text no link can be found, so the buttons take the recent category's no-link
        // pattern.
        if (!c.text) {
            EXPECT_FALSE(cell.link); // no text: buttons as for an entry without a link
            EXPECT_TRUE(cell.snippet);
        }
    }
}

// presenter.cell is never set here, so configure must check it before touching the cell.
TEST_F(CellPresenterTest, NoCellNothingHappens) {
    const auto item = add(QStringLiteral("entry"));
    CellPresenter presenter(m_trust);
    presenter.configure(*item, CClipboardItemKind::recent, 0); // must not crash
}

} // namespace
