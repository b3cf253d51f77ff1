/*
 * Wraps the settings screen in its own top-level window and controls how that window closes. The
 * controller owns the window, and the screen fills it as a child with no margins; an event filter
 * on the window watches its close events. A close started by close() passes through untouched. A
 * window-manager close is refused while the screen's alert is open, and is otherwise announced
 * later through userClosed.
 */
#include "settings/SettingsWindowController.h"

#include "preferences/VLPreferences.h"
#include "settings/SettingsViewController.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

SettingsWindowController::SettingsWindowController(SettingsServices services, QObject* parent)
    : QObject(parent), m_window(std::make_unique<QWidget>()) {
    m_window->setObjectName(QStringLiteral("SettingsWindow"));
    m_window->setWindowTitle(QStringLiteral("zeraz preferences"));
    // Above every other window, as the history popup is.
    m_window->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                             Qt::WindowTitleHint);
    // Because the size is fixed, placeWindow's setGeometry with the same width and height only
    // moves the window.
    m_window->setFixedSize(width, height);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = new SettingsViewController(std::move(services), m_window.get());
    layout->addWidget(m_content);
    m_window->installEventFilter(this);
}

SettingsWindowController::~SettingsWindowController() {
    m_window->removeEventFilter(this);
}

QWidget* SettingsWindowController::window() const {
    return m_window.get();
}

void SettingsWindowController::placeWindow() {
    // Falls back to the primary screen when none was set or the set screen has gone, which the
    // QPointer turns into null.
    QScreen* screen = m_screen != nullptr ? m_screen.data() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return; // no screen at all: the window manager places the window
    }
    const QRect frame = screen->geometry();
    const int mouseX = AppStatusStore().getInt(AppStatus::mouseX);
    // A stored mouseX of 0 counts as unset. Example: on a screen at x 0 that is 1920 wide, the
    // window goes to 1920 − 345 = 1575.
    const int x = mouseX != 0 ? mouseX : frame.x() + frame.width() - m_window->width();
    const int y = frame.y() + 50;
    m_window->setGeometry(x, y, width, height);
}

void SettingsWindowController::showWindow() {
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool SettingsWindowController::canClose() const {
    return m_content->canClose();
}

void SettingsWindowController::close() {
    // The flag tells eventFilter this close came from code, so it neither refuses it nor sends
    // userClosed; it is set only for the synchronous close call.
    m_closingFromCode = true;
    m_window->close();
    m_closingFromCode = false;
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window.get() && event->type() == QEvent::Close && !m_closingFromCode) {
        if (!canClose()) {
            // The settings screen waits for an answer to its alert: the window stays.
            event->ignore();
            return true;
        }
    }
    // Reached only for a user close that the check above let through.
    if (watched == m_window.get() && event->type() == QEvent::Close && !m_closingFromCode) {
        // Let the owner decide; it releases this controller (later, never from inside the event).
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT userClosed(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
