#pragma once

#include "settings/SettingsServices.h"

#include <QObject>
#include <QPointer>
#include <QScreen>

#include <functional>
#include <memory>

class QWidget;
class SettingsViewController;

// The settings window: a fixed-size window that stays above other windows and holds the
// settings screen. The application gives it a screen and asks it to place itself, and listens
// to the screen's signals (contentViewController()).
class SettingsWindowController final : public QObject {
    Q_OBJECT
public:
    static constexpr int width = 345;
    static constexpr int height = 820;

    explicit SettingsWindowController(SettingsServices services, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    QWidget* window() const;
    SettingsViewController* contentViewController() const { return m_content; }

    QScreen* screen() const { return m_screen; }
    void setScreen(QScreen* screen) { m_screen = screen; }

    // Puts the window where the history popup was last placed (the stored mouseX), or
    // against the right edge of the screen, 50 points below its top.
    void placeWindow();
    void showWindow();
    void close();
    // False while the screen waits for an answer to its alert.
    bool canClose() const;

    // Not set or called by anyone; kept for the window's owner.
    std::function<void(bool)> didFinishDisplay;

Q_SIGNALS:
    // The user closed the window through the window manager (sent from the event loop, after
    // the close event, so that a receiver may release this controller).
    void userClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QWidget> m_window;
    SettingsViewController* m_content = nullptr;
    QPointer<QScreen> m_screen;
    bool m_closingFromCode = false;
};
