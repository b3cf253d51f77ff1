#include "presentation/BorderlessWindow.h"

#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

BorderlessWindow::BorderlessWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setWindowTitle(QStringLiteral("zeraz"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void BorderlessWindow::setContentView(QWidget* content) {
    if (m_content == content) {
        return;
    }
    if (m_content != nullptr) {
        layout()->removeWidget(m_content);
    }
    m_content = content;
    if (content != nullptr) {
        layout()->addWidget(content);
        setFocusProxy(content);
    }
}

void BorderlessWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Without a compositing manager an X11 window cannot be see-through: the shape cut to the
    // rounded content keeps the corners clear on every desktop.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}
