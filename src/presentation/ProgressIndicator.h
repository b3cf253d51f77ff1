/*
 * Declares the busy indicator; its timer is a child of the widget, and m_angle holds the arc's
 * turn in degrees, 0 to 352.
 */
#pragma once

#include <QWidget>

class QTimer;

// A small spinning busy indicator, hidden while stopped.
class ProgressIndicator final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressIndicator(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;

    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_angle = 0;
};
