#pragma once

#include <QWidget>

// A window without frame or title bar, transparent outside its content's rounded background,
// kept above other windows and out of the task bar. It takes the keyboard focus when shown.
class BorderlessWindow final : public QWidget {
    Q_OBJECT
public:
    explicit BorderlessWindow(QWidget* parent = nullptr);

    // The widget that fills the window.
    void setContentView(QWidget* content);
    QWidget* contentView() const { return m_content; }

    // Corner radius of the visible content; the window is cut to it.
    static constexpr qreal CornerRadius = 8.0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content = nullptr;
};
