#pragma once

#include <QTextDocument>
#include <QWidget>

// The text of a history row: a rich or plain text drawn from a QTextDocument, never
// interactive. It lets every mouse event through to the row behind it, so a click anywhere on
// the text chooses the row.
class TextView final : public QWidget {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);

    QTextDocument* textStorage() { return &m_document; }
    void setPlainText(const QString& text);
    QString plainText() const { return m_document.toPlainText(); }
    // Whether the text came from RTF (and keeps its own fonts and colours).
    bool isRichText() const { return m_richText; }
    void setRichText(bool richText) { m_richText = richText; }
    // Call after changing textStorage() directly.
    void documentChanged();

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTextDocument m_document;
    QColor m_textColor;
    bool m_richText = false;
};
