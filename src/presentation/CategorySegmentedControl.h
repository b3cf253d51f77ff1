#pragma once

#include <QIcon>
#include <QList>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

// A row of mutually exclusive segments in one rounded track, the selected one raised as a
// white pill. Segments have a label, an image, or both.
class CategorySegmentedControl final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QStringList labels READ labels WRITE setLabels)
public:
    explicit CategorySegmentedControl(QWidget* parent = nullptr);

    QStringList labels() const;
    // One segment per label (an empty label for a segment shown only by its image).
    void setLabels(const QStringList& labels);

    int segmentCount() const { return int(m_buttons.size()); }
    int selectedSegment() const;
    // Selects without sending activated (as a program selecting a segment does).
    void setSelectedSegment(int segment);
    void setImage(const QIcon& image, int segment);
    QIcon image(int segment) const;
    void setToolTip(const QString& toolTip, int segment);
    QToolButton* button(int segment) const;

Q_SIGNALS:
    // The user chose a segment.
    void activated(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_layout;
    QButtonGroup* m_group;
    QList<QToolButton*> m_buttons;
};
