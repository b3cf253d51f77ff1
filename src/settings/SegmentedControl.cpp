/*
 * Turns the checkable buttons placed in its layout into one exclusive choice. On the first call to
 * any accessor, adoptSegments collects the layout's buttons in order, makes them checkable and
 * registers each in the button group with its index as id. Every public accessor calls it first,
 * so buttons must be in the layout before the first query; later additions are never adopted.
 * Because ids equal indices, the group's checkedId is the selected segment.
 */
#include "settings/SegmentedControl.h"

#include <QAbstractButton>
#include <QLayout>
#include <QStyle>

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent) {
    m_group.setExclusive(true);
    // idClicked carries the id, which is the segment index, so it is forwarded unchanged;
    // programmatic setChecked does not send it.
    connect(&m_group, &QButtonGroup::idClicked, this, &SegmentedControl::segmentClicked);
}

// The interface file adds the buttons after the control is built, so they are taken
// over on first use.
void SegmentedControl::adoptSegments() const {
    if (m_adopted) {
        return;
    }
    // Set before the layout check, so a control first queried without a layout is never scanned
    // again.
    m_adopted = true;
    if (layout() == nullptr) {
        return;
    }
    for (int i = 0; i < layout()->count(); ++i) {
        // Spacers and non-button widgets give null from the cast and are skipped, so indices count
        // buttons only.
        auto* button = qobject_cast<QAbstractButton*>(layout()->itemAt(i)->widget());
        if (button != nullptr) {
            m_segments.append(button);
        }
    }
    for (int i = 0; i < m_segments.size(); ++i) {
        QAbstractButton* button = m_segments[i];
        button->setCheckable(true);
        m_group.addButton(button, i);
        // Lets the style sheet round only the outer corners.
        const char* position = m_segments.size() == 1       ? "only"
                               : i == 0                     ? "first"
                               : i + 1 == m_segments.size() ? "last"
                                                            : "middle";
        button->setProperty("segment", QString::fromLatin1(position));
        // Re-polishing makes the style sheet see the new property; setting it alone does not
        // restyle the button.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

int SegmentedControl::segmentCount() const {
    adoptSegments();
    return static_cast<int>(m_segments.size());
}

int SegmentedControl::selectedSegment() const {
    adoptSegments();
    return m_group.checkedId();
}

void SegmentedControl::setSelectedSegment(int segment) {
    adoptSegments();
    // Any out-of-range value, not just -1, falls through to clearing every segment.
    if (segment >= 0 && segment < m_segments.size()) {
        m_segments[segment]->setChecked(true);
        return;
    }
    // An exclusive group never lets the last checked button go: lift the rule briefly.
    m_group.setExclusive(false);
    for (QAbstractButton* button : std::as_const(m_segments)) {
        button->setChecked(false);
    }
    m_group.setExclusive(true);
}

QString SegmentedControl::label(int segment) const {
    QAbstractButton* button = this->segment(segment);
    return button == nullptr ? QString() : button->text();
}

void SegmentedControl::setLabel(int segment, const QString& label) {
    if (QAbstractButton* button = this->segment(segment)) {
        button->setText(label);
    }
}

QAbstractButton* SegmentedControl::segment(int index) const {
    adoptSegments();
    return index >= 0 && index < m_segments.size() ? m_segments[index] : nullptr;
}
