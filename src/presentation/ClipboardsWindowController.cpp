/*
 * Builds the popup's borderless window around its content view, places the window on a screen
 * under the pointer, and shows or hides it. The constructor registers the icon resources before
 * the content view is created, so that view's icons can be drawn. Placement happens only in
 * placeWindowAtMouse. showWindow shows, raises and focuses the window, then tells the content view
 * it appeared.
 */
#include "presentation/ClipboardsWindowController.h"

#include "preferences/VLPreferences.h"
#include "presentation/BorderlessWindow.h"
#include "presentation/ClipboardsViewController.h"
#include "presentation/Icons.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

ClipboardsWindowController::ClipboardsWindowController(const PopupServices& services, QObject* parent)
    : QObject(parent), m_window(new BorderlessWindow()) {
    Icons::initResources();
    m_content = new ClipboardsViewController(services, m_window);
    m_window->setContentView(m_content);
    m_window->resize(PopupWidth, 600);
}

ClipboardsWindowController::~ClipboardsWindowController() {
    // The window was created without a Qt parent, so the controller deletes it; the content view,
    // created as its child, goes with it.
    delete m_window;
}

void ClipboardsWindowController::placeWindowAtMouse() {
    // Falls back to the primary screen while no screen is set, or once the set screen is destroyed
    // and the QPointer turns null.
    QScreen* target = screen ? screen.data() : QGuiApplication::primaryScreen();
    if (target == nullptr) {
        return;
    }
    const QRect frame = target->geometry();
    const int width = m_window->width();
    // Never past the right edge; there is no left bound, as the pointer is on the screen.
    const int x = std::min(QCursor::pos(target).x(), frame.x() + frame.width() - width);
    AppStatusStore().setValue(double(x), AppStatus::mouseX);
    // Example: a screen at y 0 that is 900 px high, with the 50 px offset, gives y 50 and a height
    // of 900 - 100 = 800.
    const int y = frame.y() + int(topOffset);
    m_window->setGeometry(x, y, PopupWidth, frame.height() - 2 * int(topOffset));
    if (m_window->windowHandle() != nullptr) {
        m_window->windowHandle()->setScreen(target);
    }
}

void ClipboardsWindowController::showWindow() {
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_content->viewDidAppear();
}

void ClipboardsWindowController::close() {
    m_window->hide();
}
