/*
 * Draws a row's text from a document of its own, clipped so that the last visible line is a whole
 * one. The document's width follows the widget on each resize and on documentChanged, which also
 * copies the widget's font. paintEvent lays the document out in the chosen text colour.
 */
#include "presentation/TextView.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>

TextView::TextView(QWidget* parent) : QWidget(parent), m_textColor(0x1d, 0x1d, 0x1f) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    QTextOption option = m_document.defaultTextOption();
    // Long words without spaces may break anywhere, so no line grows wider than the view.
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

// The bottom of the last line that fits whole, so that a long text ends on a full line
// instead of showing the top half of the next one.
static qreal fullLinesHeight(QTextDocument& document, qreal available) {
    qreal bottom = 0;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        for (int i = 0; lines != nullptr && i < lines->lineCount(); ++i) {
            const qreal lineBottom = blockRect.top() + lines->lineAt(i).rect().bottom();
            // The half-pixel slack lets a line that ends just past the edge through rounding still
            // count as whole.
            if (lineBottom > available + 0.5) {
                // When not even the first line fits, the whole height is kept, so a partly shown
                // line is drawn instead of an empty row. Example: lines ending at 18, 36 and 54 in
                // a 40 px view give 36.
                return bottom > 0 ? bottom : available;
            }
            bottom = lineBottom;
        }
        // Lines of later blocks start below this one, so none of them can fit either.
        if (blockRect.bottom() > available) {
            break;
        }
    }
    return available;
}

void TextView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRect(QRectF(0, 0, width(), fullLinesHeight(m_document, height())));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The text colour only replaces the palette's default text colour; rich text that colours its
    // own runs keeps those colours.
    context.palette.setColor(QPalette::Text, m_textColor);
    context.clip = QRectF(0, 0, width(), height());
    m_document.documentLayout()->draw(&painter, context);
}
