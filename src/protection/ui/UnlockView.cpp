#include "protection/ui/UnlockView.h"

#include "ui_UnlockView.h"

#include "protection/UnlockPresenter.h"
#include "protection/ui/ProtectionStyle.h"

#include <QKeyEvent>
#include <QTimer>

namespace {
const QChar Bullet(0x2022);
}

UnlockView::UnlockView(KeychainWrapper& keychain, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::UnlockView>()) {
    m_ui->setupUi(this);
    setFocusPolicy(Qt::StrongFocus);
    QFont pinFont = m_ui->pinTextField->font();
    pinFont.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    m_ui->pinTextField->setFont(pinFont);
    applyStyle();
    m_presenter = std::make_unique<UnlockPresenter>(this, keychain);
}

UnlockView::~UnlockView() = default;

QLineEdit* UnlockView::pinTextField() const {
    return m_ui->pinTextField;
}
QLabel* UnlockView::errorTextField() const {
    return m_ui->errorTextField;
}
QPushButton* UnlockView::butSet() const {
    return m_ui->butSet;
}
QPushButton* UnlockView::butUnlock() const {
    return m_ui->butUnlock;
}
QPushButton* UnlockView::butReset() const {
    return m_ui->butReset;
}
QLabel* UnlockView::resetTextField() const {
    return m_ui->resetTextField;
}
QLabel* UnlockView::keyringTextField() const {
    return m_ui->keyringTextField;
}

QPushButton* UnlockView::button(const QString& title) const {
    const auto buttons = findChildren<QPushButton*>();
    for (QPushButton* candidate : buttons) {
        if (candidate->text() == title) {
            return candidate;
        }
    }
    return nullptr;
}

void UnlockView::applyStyle() {
    // Re-applied when the palette or the parent changes (theme switch, embedding); an unchanged sheet is not
    // set again, since setting one re-polishes the widgets. A widget with a style sheet no longer inherits
    // its parent's palette, so the colours come from the parent (the list it is embedded in) when there is
    // one.
    const QString sheet =
        ProtectionStyle::styleSheet(parentWidget() != nullptr ? parentWidget()->palette() : palette());
    if (sheet != styleSheet()) {
        setStyleSheet(sheet);
    }
}

void UnlockView::showEvent(QShowEvent* event) {
    // The theme may have changed while the view was hidden.
    applyStyle();
    QWidget::showEvent(event);
}

void UnlockView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        applyStyle();
    }
    QWidget::changeEvent(event);
}

void UnlockView::handleDigitButton() {
    handleDigitButton(qobject_cast<QAbstractButton*>(sender()));
}

void UnlockView::handleDigitButton(QAbstractButton* button) {
    if (button != nullptr) {
        handleInput(button->text());
    }
}

void UnlockView::handleInput(const QString& title) {
    m_presenter->handleInput(title);
}

void UnlockView::handleDigit(int digit) {
    if (digit >= 0 && digit <= 9) {
        handleInput(QString::number(digit));
    }
}

void UnlockView::handleEnter() {
    handleInput(QStringLiteral("unlock"));
}

void UnlockView::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the pad itself (the list did not take them as navigation keys).
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && !(event->modifiers() & ~Qt::KeypadModifier)) {
        handleDigit(key - Qt::Key_0);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        handleEnter();
    } else if (key == Qt::Key_Backspace) {
        handleInput(QStringLiteral("<"));
    } else {
        QWidget::keyPressEvent(event);
    }
}

void UnlockView::showPin(const QString& pin) {
    m_ui->pinTextField->setText(QString(pin.size(), Bullet));
    const bool hasPin = !pin.isEmpty();
    m_ui->butUnlock->setEnabled(hasPin);
    m_ui->butReset->setEnabled(hasPin);
    m_ui->butSet->setEnabled(hasPin);
}

void UnlockView::showSetPinMode(bool noPinStored) {
    m_ui->butUnlock->setVisible(!noPinStored);
    m_ui->butReset->setVisible(!noPinStored);
    m_ui->resetTextField->setVisible(!noPinStored);
    m_ui->butSet->setVisible(noPinStored);
    m_ui->titleTextField->setText(noPinStored ? tr("Choose a PIN") : tr("Enter your PIN"));
}

void UnlockView::showError(const QString& text) {
    m_ui->errorTextField->setText(text);
}

void UnlockView::notifyUnlocked() {
    // Queued with this view as context: the owner may delete the view from the callback,
    // and a view deleted before then calls nothing.
    QTimer::singleShot(0, this, [this] {
        // A copy: the callback may delete this view, and with it the member.
        const std::function<void()> callback = didUnlock;
        if (callback) {
            callback();
        }
    });
}

void UnlockView::notifyPinReset() {
    QTimer::singleShot(0, this, [this] {
        // A copy: the callback may delete this view, and with it the member.
        const std::function<void()> callback = didResetPin;
        if (callback) {
            callback();
        }
    });
}

void UnlockView::showKeyringUnavailable() {
    m_ui->keyringTextField->setVisible(true);
}
