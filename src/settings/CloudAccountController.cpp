/*
 * Binds the cloud account fields of the settings screen to the stored account. Each field is
 * stored when its editing finishes, and accountChanged is emitted only when something actually
 * changed. Connection tests go through the shared tester, whose answer may arrive after this
 * controller is gone. Status texts go into one label whose "problem" property drives its styling.
 */
#include "settings/CloudAccountController.h"

#include "settings/CloudAccount.h"
#include "sync/CloudConnectionTester.h"
#include "sync/CloudCredentialStore.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>

namespace {
const QString storedPasswordHint = QStringLiteral("password (saved in your keyring)");
const QString passwordHint = QStringLiteral("password");
} // namespace

CloudAccountController::CloudAccountController(Fields fields, SettingsServices& services, QObject* parent)
    : QObject(parent), m_fields(fields), m_services(services) {
    m_fields.status->setTextFormat(Qt::PlainText); // server texts are shown as they are, never as markup
    connect(m_fields.serverUrl, &QLineEdit::editingFinished, this, &CloudAccountController::serverUrlEdited);
    connect(m_fields.user, &QLineEdit::editingFinished, this, &CloudAccountController::userEdited);
    connect(m_fields.password, &QLineEdit::editingFinished, this, &CloudAccountController::passwordEdited);
    connect(m_fields.testButton, &QAbstractButton::clicked, this, &CloudAccountController::testConnection);
}

void CloudAccountController::load() {
    m_fields.serverUrl->setText(CloudAccount::serverUrl());
    m_fields.user->setText(CloudAccount::user());
    m_fields.password->clear();
    // The password itself is never shown; only the placeholder tells whether one is stored.
    m_fields.password->setPlaceholderText(hasStoredPassword() ? storedPasswordHint : passwordHint);
    showStatus(QString(), false);
}

bool CloudAccountController::hasStoredPassword() const {
    return m_services.credentials.password().has_value();
}

void CloudAccountController::serverUrlEdited() {
    const QString url = m_fields.serverUrl->text();
    // An empty address has a problem according to the tester, but no status is shown for it, so
    // clearing the field reads as signing out rather than as an error.
    if (const auto problem = m_services.connectionTester.problemWithServerUrl(url);
        problem && !url.trimmed().isEmpty()) {
        showStatus(*problem, true);
    } else {
        showStatus(QString(), false);
    }
    // The address is stored even when it has a problem, so what is typed is kept.
    if (CloudAccount::setServerUrl(url)) {
        Q_EMIT accountChanged();
    }
}

void CloudAccountController::userEdited() {
    const bool changed = CloudAccount::setUser(m_fields.user->text());
    // The stored password is dropped only when the user was actually cleared, not when an empty
    // field is left unchanged.
    if (changed && CloudAccount::user().isEmpty()) {
        // Signing out: the password of the old user has no use any more.
        m_services.credentials.removePassword();
        m_fields.password->setPlaceholderText(passwordHint);
    }
    if (changed) {
        Q_EMIT accountChanged();
    }
}

void CloudAccountController::passwordEdited() {
    const QString password = m_fields.password->text();
    if (password.isEmpty()) {
        return; // an empty field keeps the stored password
    }
    const bool stored = m_services.credentials.setPassword(password);
    // When storing fails, the typed text stays in the field and accountChanged is not emitted.
    if (!stored) {
        showStatus(QStringLiteral("the password was not saved: no keyring (Secret Service) is available"),
                   true);
        return;
    }
    m_fields.password->clear();
    m_fields.password->setPlaceholderText(storedPasswordHint);
    Q_EMIT accountChanged();
}

void CloudAccountController::testConnection() {
    QString password = m_fields.password->text();
    // A typed but not yet stored password takes precedence over the stored one, so a new password
    // can be tested before it is saved.
    if (password.isEmpty()) {
        password = m_services.credentials.password().value_or(QString());
    }
    // The button stays disabled until the tester answers. If this controller is gone by then,
    // nothing re-enables it.
    m_fields.testButton->setEnabled(false);
    showStatus(QStringLiteral("connecting…"), false);
    // The tester is the application's and may answer after this screen is gone.
    const QPointer<CloudAccountController> self(this);
    m_services.connectionTester.test(m_fields.serverUrl->text(), m_fields.user->text(), password,
                                     [self](const CloudConnectionTester::Result& result) {
                                         if (self) {
                                             self->m_fields.testButton->setEnabled(true);
                                             self->showStatus(result.message, !result.ok);
                                         }
                                     });
}

void CloudAccountController::showStatus(const QString& text, bool problem) {
    m_fields.status->setText(text);
    m_fields.status->setVisible(!text.isEmpty());
    // The style sheet selects on the "problem" property. Unpolishing and polishing the label makes
    // Qt apply the new value at once.
    m_fields.status->setProperty("problem", problem);
    m_fields.status->style()->unpolish(m_fields.status);
    m_fields.status->style()->polish(m_fields.status);
}
