#pragma once

#include <QFrame>

// The clipping frame around a row's text. It never scrolls: wheel events go on to the list,
// so the wheel over a long text scrolls the list and not the text.
class TextScrollView final : public QFrame {
    Q_OBJECT
public:
    explicit TextScrollView(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
