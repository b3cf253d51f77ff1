/*
 * Keeps at most one history popup, built on the first show and reused while it is kept. Hiding
 * drops it or arms the single-shot release timer, and show and release stop that timer first. Each
 * drop goes through DeleteLater, so the event loop deletes the window, except in the destructor.
 */
#include "app/PopupController.h"

#include "paste/Key.h"
#include "presentation/ClipboardsViewController.h"
#include "presentation/ClipboardsWindowController.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <climits>

namespace {
// One unit of the cache duration.
constexpr qint64 CacheUnitMs = 5 * 60 * 1000;
} // namespace

void PopupController::DeleteLater::operator()(ClipboardsWindowController* controller) const {
    controller->deleteLater();
}

PopupController::PopupController(const PopupServices& services, UserSettings& settings, QObject* parent)
    : QObject(parent), m_services(services), m_settings(settings) {
    m_releaseTimer.setSingleShot(true);
    // Resetting the pointer runs DeleteLater, so a timeout releases the kept popup through the
    // event loop.
    connect(&m_releaseTimer, &QTimer::timeout, this, [this] { m_controller.reset(); });
}

// Not from inside a click any more: the popup goes at once rather than from an event loop
// that may not run again.
PopupController::~PopupController() {
    delete m_controller.release();
}

ClipboardsViewController* PopupController::content() const {
    return m_controller ? m_controller->contentViewController() : nullptr;
}

void PopupController::show(QScreen* screen) {
    // A kept popup is being reused, so its pending release must not fire while it is on screen.
    m_releaseTimer.stop();
    if (!m_controller) {
        // The four forwarding connections are made only here, once per controller, so a reused
        // popup does not send each request twice.
        m_controller.reset(new ClipboardsWindowController(m_services));
        ClipboardsViewController* list = m_controller->contentViewController();
        connect(list, &ClipboardsViewController::hideRequested, this, &PopupController::hideRequested);
        connect(list, &ClipboardsViewController::settingsRequested, this,
                &PopupController::settingsRequested);
        connect(list, &ClipboardsViewController::syncRequested, this, &PopupController::syncRequested);
        connect(list, &ClipboardsViewController::synchronisedCategoryChosen, this,
                &PopupController::synchronisedCategoryChosen);
    }
    m_controller->screen = screen != nullptr ? screen : QGuiApplication::primaryScreen();
    m_controller->placeWindowAtMouse();
    m_controller->showWindow();
}

void PopupController::hide() {
    m_releaseTimer.stop();
    if (!m_controller) {
        return;
    }
    m_controller->close();
    // Units of five minutes: 3 keeps the popup 900,000 ms, and zero or negative drops it now. The
    // product is capped at INT_MAX because QTimer takes an int, so 7159 units or more keep it
    // about 24.8 days.
    const qint64 units = m_settings.getInt(UserPreferences::cacheDuration);
    if (units <= 0) {
        m_controller.reset();
        return;
    }
    m_releaseTimer.start(int(std::min<qint64>(units * CacheUnitMs, INT_MAX)));
}

void PopupController::release() {
    m_releaseTimer.stop();
    m_controller.reset();
}

void PopupController::showProgress(bool inProgress) {
    ClipboardsViewController* list = content();
    if (list == nullptr) {
        return;
    }
    if (inProgress) {
        list->startProgress();
    } else {
        list->stopProgress();
    }
}

void PopupController::handleKey(const Key& key) {
    if (ClipboardsViewController* list = content()) {
        list->handleKey(key);
    }
}
