#pragma once

#include "SettingsSignalRecorder.h"
#include "TestSupport.h"
#include "platform/inmemory/InMemoryAccessibilityTrust.h"
#include "platform/inmemory/InMemoryLoginItems.h"
#include "platform/inmemory/InMemorySecretStore.h"
#include "preferences/VLPreferences.h"
#include "protection/KeychainWrapper.h"
#include "settings/CloudAccount.h"
#include "settings/SettingsServices.h"
#include "sync/CloudCredentialStore.h"
#include "sync/couch/CouchConnectionTester.h"

#include <QDir>
#include <QMap>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

// A settings screen's world: temporary settings and XDG folders, a recorder of what the
// screen asks of the application, in-memory trust, login items and secret store, and
// services that record what they are asked.
struct SettingsTestFixture : ::testing::Test {
    TestEnvironment env;
    SettingsSignalRecorder shell;
    InMemoryAccessibilityTrust trust{false};
    InMemoryLoginItems loginItems;
    InMemorySecretStore secretStore;
    KeychainWrapper keychain{KeychainWrapper::applicationServiceName(), std::nullopt, secretStore};
    CloudCredentialStore credentials{keychain};
    CouchConnectionTester connectionTester;
    UserSettings settings;
    AppStatusStore status;
    bool pasteScriptInstalled = false;
    QList<QUrl> openedUrls;
    QStringList labelRequests;

    SettingsServices services() {
        SettingsServices s{trust, loginItems, credentials, connectionTester};
        s.shortcutLabel = [this](int keyCode, int flags) {
            labelRequests << QStringLiteral("%1/%2").arg(keyCode).arg(flags, 0, 16);
            return SettingsServices::presetLabel(keyCode, flags);
        };
        s.isPasteScriptInstalled = [this] {
            return pasteScriptInstalled;
        };
        s.openUrl = [this](const QUrl& url) {
            openedUrls << url;
        };
        return s;
    }

    // The cloud password as the secret store keeps it (empty when none is kept).
    QString storedPassword() const { return credentials.password().value_or(QString()); }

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
