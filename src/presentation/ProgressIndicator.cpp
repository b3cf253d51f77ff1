/*
 * Draws a blue arc over a faint ring, turned by a timer that runs only while animating.
 * startAnimation and stopAnimation switch the timer and the widget's visibility together, so the
 * indicator is visible exactly while it spins.
 */
#include "presentation/ProgressIndicator.h"

#include <QPainter>
#include <QTimer>

ProgressIndicator::ProgressIndicator(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
    // About 60 frames a second; each tick turns the arc 8 degrees, so a full turn takes 45 ticks,
    // about 0.72 s.
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
    setAccessibleName(QStringLiteral("Syncing"));
    hide();
}

void ProgressIndicator::startAnimation() {
    m_timer->start();
    show();
}

void ProgressIndicator::stopAnimation() {
    m_timer->stop();
    hide();
}

bool ProgressIndicator::isAnimating() const {
    return m_timer->isActive();
}

void ProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height()) - 4.0;
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(QColor(0, 0, 0, 28), 2.0));
    painter.drawEllipse(circle);
    QPen arc(QColor(0x34, 0x67, 0xd6), 2.0);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock: subtracting
    // m_angle moves the start clockwise as it grows, and -100 spans 100 degrees clockwise.
    painter.drawArc(circle, (90 - m_angle) * 16, -100 * 16);
}
