#include "presentation/TextView.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextOption>

TextView::TextView(QWidget* parent) : QWidget(parent), m_textColor(0x1d, 0x1d, 0x1f) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    QTextOption option = m_document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_document.setDefaultTextOption(option);
}

void TextView::setPlainText(const QString& text) {
    m_richText = false;
    m_document.setPlainText(text);
    documentChanged();
}

void TextView::documentChanged() {
    m_document.setDefaultFont(font());
    m_document.setTextWidth(width());
    update();
}

void TextView::setTextColor(const QColor& color) {
    m_textColor = color;
    update();
}

void TextView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_document.setTextWidth(width());
}

void TextView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRect(rect());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, m_textColor);
    context.clip = QRectF(rect());
    m_document.documentLayout()->draw(&painter, context);
}
