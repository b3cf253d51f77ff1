#include "protection/ui/PasswordGeneratorCell.h"

#include "ui_PasswordGeneratorCell.h"

#include "platform/Pasteboard.h"
#include "protection/PasswordGenerator.h"
#include "protection/ui/ProtectionStyle.h"

#include <QPainter>

PasswordGeneratorCell::PasswordGeneratorCell(Pasteboard& pasteboard, PasswordSuggestion* service,
                                             QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::PasswordGeneratorCell>()), m_pasteboard(pasteboard),
      m_service(service) {
    m_ui->setupUi(this);
    setFixedHeight(Height);
    applyStyle();
}

PasswordGeneratorCell::~PasswordGeneratorCell() {
    m_password.fill(QLatin1Char('\0'));
}

QLabel* PasswordGeneratorCell::passwordTextField() const {
    return m_ui->passwordTextField;
}
QPushButton* PasswordGeneratorCell::butGenerate() const {
    return m_ui->butGenerate;
}
QPushButton* PasswordGeneratorCell::butLock() const {
    return m_ui->butLock;
}

void PasswordGeneratorCell::applyStyle() {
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

void PasswordGeneratorCell::showEvent(QShowEvent* event) {
    // The theme may have changed while the view was hidden.
    applyStyle();
    QWidget::showEvent(event);
}

void PasswordGeneratorCell::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        applyStyle();
    }
    QWidget::changeEvent(event);
}

void PasswordGeneratorCell::paintEvent(QPaintEvent* event) {
    // A hairline along the top edge separates the strip from the list above it.
    QWidget::paintEvent(event);
    QPainter painter(this);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15f);
    painter.setPen(line);
    painter.drawLine(0, 0, width(), 0);
}

void PasswordGeneratorCell::handleGenerateButton() {
    m_password.fill(QLatin1Char('\0'));
    m_password = PasswordGenerator::generate(m_service);
    // Marked concealed: clipboard tools that honour the password-manager hint (zeraz's own
    // intake included) do not record it.
    m_pasteboard.setPlainText(m_password, /*concealed=*/true);
    m_ui->passwordTextField->setText(tr("New password copied"));
    // A copy: the callback may replace this strip.
    const auto callback = didClickSave;
    if (callback) {
        callback(m_password);
    }
}

void PasswordGeneratorCell::handleLockButton() {
    const auto callback = didClickLock;
    if (callback) {
        callback();
    }
}
