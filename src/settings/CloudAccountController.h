#pragma once

#include "settings/SettingsServices.h"

#include <QObject>

class QAbstractButton;
class QLabel;
class QLineEdit;

// The cloud account part of the settings screen: server address and user name are
// stored when the user leaves a field, the password goes to the Secret Service only, and
// "test connection" asks the server. A changed account is announced, so that the application
// rebuilds its cloud connection (and syncs at once when sync is on).
class CloudAccountController final : public QObject {
    Q_OBJECT
public:
    struct Fields {
        QLineEdit* serverUrl;
        QLineEdit* user;
        QLineEdit* password;
        QAbstractButton* testButton;
        QLabel* status;
    };

    CloudAccountController(Fields fields, SettingsServices& services, QObject* parent = nullptr);

    // Shows the stored account (the password field stays empty: a stored password is
    // only hinted at).
    void load();
    void testConnection();

Q_SIGNALS:
    // The server, the user or the password changed.
    void accountChanged();

private:
    void serverUrlEdited();
    void userEdited();
    void passwordEdited();
    void showStatus(const QString& text, bool problem);
    bool hasStoredPassword() const;

    Fields m_fields;
    SettingsServices& m_services;
};
