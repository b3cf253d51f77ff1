#pragma once

#include "FakeAppShell.h"
#include "TestSupport.h"
#include "platform/AccessibilityTrust.h"
#include "platform/inmemory/InMemoryAccessibilityTrust.h"
#include "platform/inmemory/InMemoryLoginItems.h"
#include "preferences/VLPreferences.h"
#include "settings/SettingsServices.h"

#include <QDir>
#include <QMap>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

// A settings screen's world: temporary settings and XDG folders, a recording shell,
// in-memory trust and login items, and services that record what they are asked.
struct SettingsTestFixture : ::testing::Test {
    TestEnvironment env;
    FakeAppShell shell;
    InMemoryAccessibilityTrust trust{false};
    InMemoryLoginItems loginItems;
    UserSettings settings;
    AppStatusStore status;
    bool pasteScriptInstalled = false;
    QList<QUrl> openedUrls;
    int popupReleases = 0;
    QStringList labelRequests;
    QMap<QString, QString> secrets;
    bool keyringAvailable = true;

    SettingsTestFixture() { AccessibilityTrust::setShared(&trust); }
    ~SettingsTestFixture() override { AccessibilityTrust::setShared(nullptr); }

    SettingsServices services() {
        SettingsServices s = SettingsServices::standard();
        s.shortcutLabel = [this, standardLabel = s.shortcutLabel](int keyCode, int flags) {
            labelRequests << QStringLiteral("%1/%2").arg(keyCode).arg(flags, 0, 16);
            return standardLabel(keyCode, flags);
        };
        s.isPasteScriptInstalled = [this] {
            return pasteScriptInstalled;
        };
        s.openUrl = [this](const QUrl& url) {
            openedUrls << url;
        };
        s.loginItems = &loginItems;
        s.releaseCachedPopup = [this] {
            ++popupReleases;
        };
        s.readSecret = [this](const QString& key) -> std::optional<QString> {
            if (!secrets.contains(key)) {
                return std::nullopt;
            }
            return secrets.value(key);
        };
        s.writeSecret = [this](const QString& value, const QString& key) {
            if (keyringAvailable) {
                secrets.insert(key, value);
            }
            return keyringAvailable;
        };
        s.removeSecret = [this](const QString& key) {
            return secrets.remove(key) > 0;
        };
        return s;
    }

    template <typename T> static T* child(QWidget* root, const char* name) {
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Saves a picture of `window` into the test output folder.
    static void screenshot(QWidget* window, const QString& name) {
        QString dir = qEnvironmentVariable("ZERAZ_TEST_OUTPUT_DIR");
        if (dir.isEmpty()) {
            dir = qEnvironmentVariable("ZERAZ_BINARY_DIR") + QStringLiteral("/test-output");
        }
        QDir().mkpath(dir);
        processEventsFor(150);
        EXPECT_TRUE(window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};
