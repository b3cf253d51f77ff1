#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class Pasteboard;
class PasswordSuggestion;
class QLabel;
class QPushButton;

namespace Ui {
class PasswordGeneratorCell;
}

// The 50 px strip under the unlocked protected entries: "generate" makes a random
// password, puts it on the clipboard marked as a secret for other clipboard tools, and
// hands it to didClickSave (which stores it as a protected entry); "lock" reports
// didClickLock. The password itself is never shown in the strip.
class PasswordGeneratorCell final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 50;

    // `service` null: the platform suggests no passwords, the generator's fallback makes them.
    PasswordGeneratorCell(Pasteboard& pasteboard, PasswordSuggestion* service, QWidget* parent = nullptr);
    ~PasswordGeneratorCell() override;

    std::function<void(const QString& password)> didClickSave;
    std::function<void()> didClickLock;

    // The last generated password; empty before the first.
    const QString& password() const { return m_password; }

    QLabel* passwordTextField() const;
    QPushButton* butGenerate() const;
    QPushButton* butLock() const;

public Q_SLOTS:
    void handleGenerateButton();
    void handleLockButton();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyStyle();

    std::unique_ptr<Ui::PasswordGeneratorCell> m_ui;
    Pasteboard& m_pasteboard;
    PasswordSuggestion* m_service;
    QString m_password;
};
