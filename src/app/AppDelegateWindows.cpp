// Placeholder until the tray item and the popup land.
#include "app/AppDelegate.h"

#include "platform/Log.h"

#include <QCoreApplication>

void AppDelegate::setupStatusItem() {
    updateShowClipboardsTitle();
}

void AppDelegate::updateShowClipboardsTitle() {}

void AppDelegate::showClipboards() {
    Log::print(QStringLiteral("Would show clipboards"));
}

void AppDelegate::hideClipboards() {}

void AppDelegate::dismissWindows() {
    hideClipboards();
}

void AppDelegate::menuWillOpen() {
    dismissWindows();
}

void AppDelegate::handleOpenButton() {
    showClipboards();
}

void AppDelegate::handlePreferencesButton() {
    showSettings();
}

void AppDelegate::handleRateButton() {
    rateApp();
}

void AppDelegate::handleQuitButton() {
    QCoreApplication::quit();
}

void AppDelegate::rateApp() {}
