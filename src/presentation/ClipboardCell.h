#pragma once

#include "presentation/logic/ClipboardCellView.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QToolButton;
class TextScrollView;
class TextView;

namespace Ui {
class ClipboardCell;
}

// One row of the history list (ClipboardCell.ui): the entry's text, its number for the digit
// keys on the left, and while the pointer (or the keyboard highlight) is on it, a white card
// with the buttons remove, to snippets, to protected and open link. A click anywhere outside
// the buttons chooses the entry.
class ClipboardCell final : public QWidget, public ClipboardCellView {
    Q_OBJECT
public:
    static constexpr double kHorizontalPadding = 2.0;
    static constexpr double kLeftHoverPadding = 15.0;
    static constexpr double kVerticalPadding = 10.0;
    static constexpr double kCellCornerRadius = 6.0;

    // The inset of the text inside the row, on one side.
    struct LayoutConstraint {
        double constant = 0.0;
    };

    using Callback = std::function<void(ClipboardCell*)>;

    explicit ClipboardCell(QWidget* parent = nullptr);
    ~ClipboardCell() override;

    bool mouseInside = false;
    int rowIndex = 0;
    std::optional<int> index;

    Callback didClick;
    Callback didClickRemove;
    Callback didClickSnippet;
    Callback didClickProtected;
    Callback didClickLink;

    LayoutConstraint contentScrollViewTopConstraint;
    LayoutConstraint contentScrollViewBottomConstraint;
    LayoutConstraint contentScrollViewLeftConstraint;
    LayoutConstraint contentScrollViewRightConstraint;

    QLabel* indexTextField() const;
    TextScrollView* contentScrollView() const;
    TextView* contentTextView() const;
    QFrame* butStackView() const;
    QToolButton* butRemove() const;
    QToolButton* butCode() const;
    QToolButton* butProtected() const;
    QToolButton* butOpenLink() const;

    // Pointer (or keyboard highlight) arrives on / leaves the row.
    void mouseEntered();
    void mouseExited();
    // A click on the row outside its buttons (also sent by the keyboard).
    void mouseDown();

    // ClipboardCellView
    void setRowIndex(int row) override { rowIndex = row; }
    void setIndex(std::optional<int> value) override;
    void clearText() override;
    bool setRtfText(const QByteArray& rtf) override;
    void setPlainText(const QString& text) override;
    void setLinkButtonVisible(bool visible) override;
    void setSnippetButtonVisible(bool visible) override;
    void setProtectedButtonVisible(bool visible) override;
    void updateIndexLabel() override;
    void updateTrackingAreas() override;

    // The rounded background of the row in its current state.
    QRectF backgroundRect() const;

public Q_SLOTS:
    void handleRemoveButton();
    void handleSnippetButton();
    void handleProtectedButton();
    void handleLinkButton();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyLook();
    void layoutContent();

    std::unique_ptr<Ui::ClipboardCell> m_ui;
};
