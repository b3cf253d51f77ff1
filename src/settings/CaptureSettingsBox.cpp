/*
 * Shows two capture settings and writes each back to UserSettings as soon as the user changes it.
 * The constructor builds the check box and the application field, shows the stored values through
 * updateControls, and then connects both widgets. The check box emits mouseSelectionChanged after
 * storing, so the copy detection can be set up again. The field is parsed and stored when editing
 * finishes.
 */
#include "settings/CaptureSettingsBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CaptureSettingsBox::CaptureSettingsBox(UserSettings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings),
      m_mouseSelection(new QCheckBox(tr("also record the mouse selection"), this)),
      m_ignoredApplications(new QLineEdit(this)) {
    setObjectName(QStringLiteral("captureSettingsBox"));
    m_mouseSelection->setObjectName(QStringLiteral("butMouseSelection"));
    m_mouseSelection->setCursor(Qt::PointingHandCursor);
    m_ignoredApplications->setObjectName(QStringLiteral("ignoredApplicationsField"));
    m_ignoredApplications->setPlaceholderText(QStringLiteral("keepassxc, org.gnome.Terminal"));
    auto* label = new QLabel(tr("never record copies from these applications (window class):"), this);
    label->setWordWrap(true);
    label->setBuddy(m_ignoredApplications);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mouseSelection);
    layout->addWidget(label);
    layout->addWidget(m_ignoredApplications);

    updateControls();
    // clicked fires only on a user action, not on setChecked, so updateControls can refresh the
    // box without storing or emitting anything.
    connect(m_mouseSelection, &QAbstractButton::clicked, this, [this](bool checked) {
        m_settings.setValue(checked, UserPreferences::recordMouseSelection);
        Q_EMIT mouseSelectionChanged();
    });
    connect(m_ignoredApplications, &QLineEdit::editingFinished, this,
            &CaptureSettingsBox::storeIgnoredApplications);
}

void CaptureSettingsBox::updateControls() {
    m_mouseSelection->setChecked(m_settings.getBool(UserPreferences::recordMouseSelection));
    m_ignoredApplications->setText(
        m_settings.getStringList(UserPreferences::ignoredApplications).join(QStringLiteral(", ")));
}

// Splits on commas, trims each name and drops empty ones, so " a, ,b " stores ["a", "b"].
// Duplicates are kept as typed.
void CaptureSettingsBox::storeIgnoredApplications() {
    QStringList names;
    for (const QString& name : m_ignoredApplications->text().split(QLatin1Char(','))) {
        if (!name.trimmed().isEmpty()) {
            names.append(name.trimmed());
        }
    }
    // An empty list is removed, so that the default (none) applies.
    m_settings.setValue(names.isEmpty() ? QVariant() : QVariant(names), UserPreferences::ignoredApplications);
    // Rewrites the field in canonical form, which for the example above shows "a, b".
    m_ignoredApplications->setText(names.join(QStringLiteral(", ")));
}
