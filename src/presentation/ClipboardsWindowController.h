#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class BorderlessWindow;
class ClipboardsViewController;
struct PopupServices;
class QScreen;
class QTimer;

// Places and shows the history popup: a borderless window 345 px wide at the pointer, 50 px
// below the top of the screen and 50 px above its bottom, above every other window. The
// application keeps the controller for a while after the popup closes and reuses it.
class ClipboardsWindowController final : public QObject {
    Q_OBJECT
public:
    // The popup's width; the settings window opens at the same place with the same width.
    static constexpr int PopupWidth = 345;

    explicit ClipboardsWindowController(const PopupServices& services, QObject* parent = nullptr);
    ~ClipboardsWindowController() override;

    double topOffset = 50.0;
    // Declared for the window's display transition; nothing sets or calls it.
    std::function<void(bool)> didFinishDisplay;
    QPointer<QScreen> screen;
    // Declared; nothing sets it.
    QTimer* timer = nullptr;

    BorderlessWindow* window() const { return m_window; }
    ClipboardsViewController* contentViewController() const { return m_content; }

    // Places the window at the pointer on `screen` and stores the x position under mouseX.
    void placeWindowAtMouse();
    // Shows the window in front with the keyboard focus.
    void showWindow();
    void close();

private:
    BorderlessWindow* m_window;
    ClipboardsViewController* m_content;
};
