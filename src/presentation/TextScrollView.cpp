#include "presentation/TextScrollView.h"

#include <QWheelEvent>

TextScrollView::TextScrollView(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void TextScrollView::wheelEvent(QWheelEvent* event) {
    event->ignore(); // handed on to the parent, up to the list
}

void TextScrollView::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The text view fills the frame's width and is cut off at its bottom.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->setGeometry(0, 0, width(), height());
    }
}
