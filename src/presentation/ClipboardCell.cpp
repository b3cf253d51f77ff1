/*
 * Shows one clipboard entry as a card holding a text view inside a scroll view, with a number at
 * the left and a stack of action buttons at the right. Hover state and the optional index decide
 * where the card starts. layoutContent places the text, number and buttons from backgroundRect and
 * the constraint constants, and paintEvent draws the card itself. Entering with the pointer shows
 * the buttons in place of the number, and leaving restores it. A click on the cell goes to the
 * didClick callback, and the handle methods pass button actions to their own callbacks with the
 * cell as argument.
 */
#include "presentation/ClipboardCell.h"

#include "presentation/Icons.h"
#include "presentation/TextScrollView.h"
#include "presentation/TextView.h"
#include "presentation/rtf/RtfReader.h"
#include "ui_ClipboardCell.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int ButtonSize = 26;
constexpr int ButtonIconSize = 16;

const QString ButtonStyle =
    QStringLiteral("QToolButton { border: none; border-radius: 6px; background: transparent; padding: 0; }"
                   "QToolButton:hover { background: rgba(0, 0, 0, 0.07); }"
                   "QToolButton:pressed { background: rgba(0, 0, 0, 0.13); }");

const QString RemoveButtonStyle =
    QStringLiteral("QToolButton { border: none; border-radius: 6px; background: transparent; padding: 0; }"
                   "QToolButton:hover { background: rgba(224, 49, 49, 0.12); }"
                   "QToolButton:pressed { background: rgba(224, 49, 49, 0.22); }");

// The buttons lie on the white card; a short fade on their left lets long text run under them.
const QString StackStyle =
    QStringLiteral("QFrame#butStackView { border: none; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                   " stop:0 rgba(255, 255, 255, 0), stop:0.16 rgba(255, 255, 255, 255), stop:1 rgba(255, "
                   "255, 255, 255)); }");

} // namespace

ClipboardCell::ClipboardCell(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::ClipboardCell>()) {
    m_ui->setupUi(this);
    applyLook();

    // As laid out in the interface file: the text's frame draws nothing of its own.
    contentScrollView()->setAutoFillBackground(false);
    contentTextView()->setAutoFillBackground(false);
    // These constants must be set before the first layoutContent below, which reads them; only the
    // left one is overwritten later, on each layout.
    contentScrollViewTopConstraint.constant = kVerticalPadding + 1;
    contentScrollViewBottomConstraint.constant = kVerticalPadding + 1;
    contentScrollViewLeftConstraint.constant = kHorizontalPadding;
    contentScrollViewRightConstraint.constant = kHorizontalPadding;
    // Starts in the not-hovered state that mouseExited produces: buttons hidden, number shown.
    butStackView()->hide();
    indexTextField()->show();
    layoutContent();
}

ClipboardCell::~ClipboardCell() = default;

QLabel* ClipboardCell::indexTextField() const {
    return m_ui->indexTextField;
}
TextScrollView* ClipboardCell::contentScrollView() const {
    return m_ui->contentScrollView;
}
TextView* ClipboardCell::contentTextView() const {
    return m_ui->contentTextView;
}
QFrame* ClipboardCell::butStackView() const {
    return m_ui->butStackView;
}
QToolButton* ClipboardCell::butRemove() const {
    return m_ui->butRemove;
}
QToolButton* ClipboardCell::butCode() const {
    return m_ui->butCode;
}
QToolButton* ClipboardCell::butProtected() const {
    return m_ui->butProtected;
}
QToolButton* ClipboardCell::butOpenLink() const {
    return m_ui->butOpenLink;
}

void ClipboardCell::applyLook() {
    setAttribute(Qt::WA_Hover, false);
    QFont textFont = font();
    textFont.setPixelSize(12);
    contentTextView()->setFont(textFont);

    QFont numberFont = font();
    numberFont.setPixelSize(11);
    numberFont.setWeight(QFont::DemiBold);
    indexTextField()->setFont(numberFont);
    indexTextField()->setStyleSheet(
        QStringLiteral("color: rgba(60, 60, 67, 0.55); background: transparent;"));

    butStackView()->setStyleSheet(StackStyle);
    const QColor normal(0x5f, 0x63, 0x68);
    const QColor active(0x1d, 0x1d, 0x1f);
    // Each button's icon is drawn in the shared grey for its first state, and in the button's own
    // colour for the other two states passed to Icons::tinted. Only the remove button gets the
    // tinted hover background.
    const struct {
        QToolButton* button;
        const char* icon;
        QColor hover;
    } buttons[] = {{butOpenLink(), "open-link", QColor(0x1a, 0x73, 0xe8)},
                   {butCode(), "snippet", active},
                   {butProtected(), "protect", active},
                   {butRemove(), "remove", QColor(0xd9, 0x30, 0x25)}};
    for (const auto& entry : buttons) {
        entry.button->setIcon(Icons::tinted(QString::fromLatin1(entry.icon), normal, entry.hover, entry.hover,
                                            QSize(ButtonIconSize, ButtonIconSize)));
        entry.button->setIconSize(QSize(ButtonIconSize, ButtonIconSize));
        entry.button->setFixedSize(ButtonSize, ButtonSize);
        entry.button->setCursor(Qt::PointingHandCursor);
        entry.button->setFocusPolicy(Qt::NoFocus);
        entry.button->setStyleSheet(entry.button == butRemove() ? RemoveButtonStyle : ButtonStyle);
    }
}

QRectF ClipboardCell::backgroundRect() const {
    QRectF frame(kHorizontalPadding, kVerticalPadding, width() - 2 * kHorizontalPadding,
                 height() - 2 * kVerticalPadding);
    // Under the pointer, or while a number is set, the left edge moves right by kLeftHoverPadding
    // and the right edge stays put, which leaves a strip for the number. A 300-wide cell's card
    // then is 300 - 2 * kHorizontalPadding - kLeftHoverPadding wide.
    if (mouseInside || index.has_value()) {
        frame.adjust(kLeftHoverPadding, 0, 0, 0);
    }
    return frame;
}

void ClipboardCell::layoutContent() {
    const QRectF card = backgroundRect();
    // The text moves right with the background, and keeps a little air inside the card.
    contentScrollViewLeftConstraint.constant = card.x();
    const double textInset = 8.0;
    // The 8-pixel inset applies on both sides, so the text starts at card.x() + 8 and is 16
    // narrower than the span between the left and right constraints.
    const QRectF text(
        contentScrollViewLeftConstraint.constant + textInset, contentScrollViewTopConstraint.constant,
        width() - contentScrollViewLeftConstraint.constant - contentScrollViewRightConstraint.constant -
            2 * textInset,
        height() - contentScrollViewTopConstraint.constant - contentScrollViewBottomConstraint.constant);
    contentScrollView()->setGeometry(text.toAlignedRect());

    // The number fills the full height of a strip two pixels wider than kLeftHoverPadding,
    // starting one pixel left of the card's unshifted edge.
    indexTextField()->setGeometry(int(kHorizontalPadding) - 1, 0, int(kLeftHoverPadding) + 2, height());

    QFrame* stack = butStackView();
    // The stack's size follows which buttons are visible, so it is measured again on every layout.
    // It is then pinned 6 pixels inside the card's right edge and centred on the card vertically.
    stack->adjustSize();
    const QSize stackSize = stack->sizeHint();
    stack->setGeometry(int(card.right()) - 6 - stackSize.width(),
                       int(card.center().y()) - stackSize.height() / 2, stackSize.width(),
                       stackSize.height());
    // Raised so the buttons stay above the scroll view, which overlaps them where text runs under
    // the fade.
    stack->raise();
}

void ClipboardCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void ClipboardCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Qt::white;
    QColor stroke = Qt::black;
    // Away from the pointer the card has no fill, only an outline at 30% black; under the pointer
    // the fill is opaque white and the outline is faint.
    if (mouseInside) {
        fill.setAlphaF(1.0);
        stroke.setAlphaF(0.02);
    } else {
        fill.setAlphaF(0.0);
        stroke.setAlphaF(0.3);
    }
    // Half a pixel in, so the one-pixel outline falls on whole device pixels.
    const QRectF card = backgroundRect().adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, kCellCornerRadius, kCellCornerRadius);
    if (mouseInside) {
        // A soft shadow lifts the card off the list.
        for (int i = 1; i <= 3; ++i) {
            QPainterPath shadow;
            // Each layer sits i half-pixels lower and reaches i half-pixels further left, right
            // and down; at i = 3 that is 1.5 pixels, and the three translucent fills build up
            // darkest close to the card.
            shadow.addRoundedRect(card.translated(0, i * 0.5).adjusted(-i * 0.5, 0, i * 0.5, i * 0.5),
                                  kCellCornerRadius + i, kCellCornerRadius + i);
            painter.fillPath(shadow, QColor(0, 0, 0, 10));
        }
    }
    painter.fillPath(path, fill);
    painter.setPen(QPen(stroke, 1.0));
    painter.drawPath(path);
}

void ClipboardCell::mousePressEvent(QMouseEvent* event) {
    // Only the left button selects the cell; any other button gets the base QWidget handling.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    mouseDown();
}

void ClipboardCell::mouseDown() {
    // didClick may be unset, in which case the press is consumed and nothing else happens.
    if (didClick) {
        didClick(this);
    }
}

void ClipboardCell::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    mouseEntered();
}

void ClipboardCell::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    mouseExited();
}

void ClipboardCell::mouseEntered() {
    // Both hover handlers lay the cell out again because backgroundRect depends on mouseInside,
    // then repaint for the new card look.
    mouseInside = true;
    butStackView()->show();
    indexTextField()->hide();
    layoutContent();
    update();
}

void ClipboardCell::mouseExited() {
    mouseInside = false;
    butStackView()->hide();
    indexTextField()->show();
    layoutContent();
    update();
}

void ClipboardCell::setIndex(std::optional<int> value) {
    // Changes where the card starts but not the number's text; updateIndexLabel sets that text,
    // leaving it empty for nullopt.
    index = value;
    layoutContent();
    update();
}

void ClipboardCell::updateIndexLabel() {
    indexTextField()->setText(index ? QString::number(*index) : QString());
}

void ClipboardCell::updateTrackingAreas() {
    // Qt tracks the pointer over every widget itself (enter and leave events); nothing to renew.
}

void ClipboardCell::clearText() {
    contentTextView()->setPlainText(QString());
}

bool ClipboardCell::setRtfText(const QByteArray& rtf) {
    TextView* view = contentTextView();
    // RtfReader fills the view's text storage directly. Its success flag becomes the view's
    // rich-text mode and is returned to the caller.
    const bool read = RtfReader::read(rtf, *view->textStorage());
    view->setRichText(read);
    view->documentChanged();
    return read;
}

void ClipboardCell::setPlainText(const QString& text) {
    contentTextView()->setPlainText(text);
}

void ClipboardCell::setLinkButtonVisible(bool visible) {
    // Showing or hiding a button changes the stack's size, so the cell is laid out again.
    butOpenLink()->setVisible(visible);
    layoutContent();
}

void ClipboardCell::setSnippetButtonVisible(bool visible) {
    butCode()->setVisible(visible);
    layoutContent();
}

void ClipboardCell::setProtectedButtonVisible(bool visible) {
    butProtected()->setVisible(visible);
    layoutContent();
}

void ClipboardCell::handleRemoveButton() {
    // Each of these handlers does nothing while its callback is unset.
    if (didClickRemove) {
        didClickRemove(this);
    }
}

void ClipboardCell::handleSnippetButton() {
    if (didClickSnippet) {
        didClickSnippet(this);
    }
}

void ClipboardCell::handleProtectedButton() {
    if (didClickProtected) {
        didClickProtected(this);
    }
}

void ClipboardCell::handleLinkButton() {
    if (didClickLink) {
        didClickLink(this);
    }
}
