/*
 * Draws a rounded track behind a row of checkable tool buttons held in an exclusive button group,
 * each button's id being its position. setLabels rebuilds every button, and the setters that take
 * an index dress single segments and ignore indices out of range. Only a user click on a segment
 * reaches activated, through the group's idClicked.
 */
#include "presentation/CategorySegmentedControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

const QString SegmentStyle = QStringLiteral(
    "QToolButton { border: none; border-radius: 6px; background: transparent; color: rgba(29, 29, 31, 0.72);"
    " padding: 2px 8px; font-size: 12px; }"
    "QToolButton:hover:!checked { background: rgba(0, 0, 0, 0.06); color: rgb(29, 29, 31); }"
    "QToolButton:checked { background: white; color: rgb(29, 29, 31); font-weight: 600;"
    " border: 1px solid rgba(0, 0, 0, 0.06); }");

} // namespace

CategorySegmentedControl::CategorySegmentedControl(QWidget* parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)), m_group(new QButtonGroup(this)) {
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(1);
    m_group->setExclusive(true);
    // idClicked comes from a click, not from setChecked, which is why setSelectedSegment emits
    // nothing.
    connect(m_group, &QButtonGroup::idClicked, this, &CategorySegmentedControl::activated);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QStringList CategorySegmentedControl::labels() const {
    QStringList result;
    for (const QToolButton* button : m_buttons) {
        result.append(button->text());
    }
    return result;
}

void CategorySegmentedControl::setLabels(const QStringList& labels) {
    // Deleting a button also takes it out of the group and the layout, so no old segment remains
    // when the new ones get ids 0, 1, 2 and so on.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(labels.at(i));
        button->setAccessibleName(labels.at(i));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setStyleSheet(SegmentStyle);
        button->setMinimumHeight(24);
        button->setCursor(Qt::PointingHandCursor);
        m_group->addButton(button, i);
        m_layout->addWidget(button);
        m_buttons.append(button);
    }
    // The first segment starts selected. With no labels nothing is selected, and selectedSegment
    // returns the group's -1.
    if (!m_buttons.isEmpty()) {
        m_buttons.first()->setChecked(true);
    }
    updateGeometry();
}

int CategorySegmentedControl::selectedSegment() const {
    return m_group->checkedId();
}

void CategorySegmentedControl::setSelectedSegment(int segment) {
    if (segment >= 0 && segment < m_buttons.size()) {
        m_buttons.at(segment)->setChecked(true);
    }
}

void CategorySegmentedControl::setImage(const QIcon& image, int segment) {
    if (segment < 0 || segment >= m_buttons.size()) {
        return;
    }
    QToolButton* button = m_buttons.at(segment);
    button->setIcon(image);
    button->setIconSize(QSize(14, 14));
    // A segment with an empty label shows only its image; otherwise the image sits beside the
    // text.
    button->setToolButtonStyle(button->text().isEmpty() ? Qt::ToolButtonIconOnly
                                                        : Qt::ToolButtonTextBesideIcon);
}

QIcon CategorySegmentedControl::image(int segment) const {
    return segment >= 0 && segment < m_buttons.size() ? m_buttons.at(segment)->icon() : QIcon();
}

void CategorySegmentedControl::setToolTip(const QString& toolTip, int segment) {
    if (segment >= 0 && segment < m_buttons.size()) {
        m_buttons.at(segment)->setToolTip(toolTip);
        // A segment shown only by its image has no label to name it, so its tooltip becomes its
        // accessible name.
        if (m_buttons.at(segment)->text().isEmpty()) {
            m_buttons.at(segment)->setAccessibleName(toolTip);
        }
    }
}

QToolButton* CategorySegmentedControl::button(int segment) const {
    return segment >= 0 && segment < m_buttons.size() ? m_buttons.at(segment) : nullptr;
}

// Only the track is drawn here; each segment's own look, the white pill included, comes from
// SegmentStyle.
void CategorySegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(track, QColor(118, 118, 128, 30));
}
