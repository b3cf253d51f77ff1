#pragma once

#include <QButtonGroup>
#include <QList>
#include <QWidget>

class QAbstractButton;

// A row of mutually exclusive buttons shown as one control. The segments are the
// checkable buttons laid out inside it (in the interface file), in layout order.
class SegmentedControl final : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    int segmentCount() const;
    // -1 when no segment is selected.
    int selectedSegment() const;
    // -1 clears the selection.
    void setSelectedSegment(int segment);
    QString label(int segment) const;
    void setLabel(int segment, const QString& label);
    QAbstractButton* segment(int index) const;

Q_SIGNALS:
    // The user chose a segment (not sent for setSelectedSegment).
    void segmentClicked(int segment);

private:
    void adoptSegments() const;

    mutable QButtonGroup m_group;
    mutable QList<QAbstractButton*> m_segments;
    mutable bool m_adopted = false;
};
