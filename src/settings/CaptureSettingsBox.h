#pragma once

#include "preferences/VLPreferences.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;

// The capture settings beside the copy method: whether the mouse selection is recorded
// too, and the applications whose copies are not taken in (by window class, separated by
// commas). Each is stored as soon as it is changed.
class CaptureSettingsBox final : public QWidget {
    Q_OBJECT
public:
    explicit CaptureSettingsBox(UserSettings& settings, QWidget* parent = nullptr);

    // Shows the stored values.
    void updateControls();

    QCheckBox* mouseSelectionCheckBox() const { return m_mouseSelection; }
    QLineEdit* ignoredApplicationsField() const { return m_ignoredApplications; }

Q_SIGNALS:
    // Recording the mouse selection was switched: the copy detection is to be set up anew.
    void mouseSelectionChanged();

private:
    void storeIgnoredApplications();

    UserSettings& m_settings;
    QCheckBox* m_mouseSelection;
    QLineEdit* m_ignoredApplications;
};
