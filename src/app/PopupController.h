#pragma once

#include "preferences/VLPreferences.h"
#include "presentation/logic/PopupServices.h"

#include <QObject>
#include <QTimer>

#include <memory>

class ClipboardsViewController;
class ClipboardsWindowController;
class Key;
class QScreen;

// Shows and hides the history popup. A hidden popup is kept for cacheDuration units of five
// minutes (one single-shot timer), so that the next opening is instant; with no cache it goes
// at once. What the popup asks for (close, settings, sync, the hourly sync check) comes out as
// this controller's signals, whichever popup is current.
class PopupController final : public QObject {
    Q_OBJECT
public:
    PopupController(const PopupServices& services, UserSettings& settings, QObject* parent = nullptr);
    ~PopupController() override;

    // The popup, shown or kept hidden; null when there is none.
    ClipboardsWindowController* windowController() const { return m_controller.get(); }
    ClipboardsViewController* content() const;
    // The timer that lets a hidden popup go.
    const QTimer& releaseTimer() const { return m_releaseTimer; }

    // Shows the popup at the pointer on `screen` (a kept one, or a new one).
    void show(QScreen* screen);
    // Hides the popup and keeps it for the cache duration, or lets it go.
    void hide();
    // Lets the popup go now (a setting it reads when it is built changed).
    void release();

    // Sync progress, shown by a popup that exists at this moment; none is created for it.
    void showProgress(bool inProgress);
    // A navigation key while the popup is open.
    void handleKey(const Key& key);

Q_SIGNALS:
    void hideRequested();
    void settingsRequested();
    void syncRequested();
    void synchronisedCategoryChosen();

private:
    // Controllers may go from inside one of their own rows' clicks: the event loop deletes
    // them once that click is over.
    struct DeleteLater {
        void operator()(ClipboardsWindowController* controller) const;
    };

    PopupServices m_services;
    UserSettings& m_settings;
    std::unique_ptr<ClipboardsWindowController, DeleteLater> m_controller;
    QTimer m_releaseTimer;
};
