/*
 * Builds the settings screen from the interface file and ties each control to one preference. Each
 * handler writes its control's value to UserSettings at once and emits the signal the rest of the
 * application reacts to. updateControls reads every preference back into the controls, and runs at
 * construction and again after actions that can change what is allowed, such as launch at login or
 * the accessibility alert. The session and trust checks inside updateControls can override the
 * stored copy method, forcing it to 0 when the copy keystroke cannot be watched. Account fields
 * are handed to CloudAccountController, whose accountChanged is relayed from here.
 */
#include "settings/SettingsViewController.h"

#include "ui_SettingsViewController.h"

#include "config/BuildConfig.h"
#include "platform/AccessibilityTrust.h"
#include "platform/Log.h"
#include "platform/LoginItems.h"
#include "settings/CaptureSettingsBox.h"
#include "settings/CloudAccountController.h"
#include "settings/StatusImage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>

// The array index is the segment index of the shortcut control; updateShortcuts and
// handleShortcutSegmentedControl both rely on that and on there being exactly four entries.
const SettingsViewController::Preset SettingsViewController::presets[4] = {
    {9, 0x80000},  // Option+V
    {10, 0},       // the key beside left Shift on ISO keyboards
    {50, 0},       // grave accent
    {9, 0x120000}, // Shift+Command+V
};

// Resources of a static library are registered by hand (outside any namespace).
static void initSettingsResources() {
    // Must run before the style sheet is read from the :/settings resource; otherwise the open
    // fails and the screen gets an empty style sheet.
    Q_INIT_RESOURCE(settings);
}

namespace {

QString launcherIdentifier() {
    // LoginItems registers launch at login under this identifier: the build's bundle identifier
    // with ".launcher" appended.
    return QString::fromLatin1(BuildConfig::BundleIdentifier) + QStringLiteral(".launcher");
}

// The preset as Linux keyboards name it, for the segment's tooltip (the label uses the
// shortcut's symbols).
QString linuxKeyNames(int modifierFlags, const QString& keyLabel) {
    QStringList parts;
    // Modifier names come out in the fixed order Ctrl, Alt, Shift, Super. Example: flags 0x120000
    // set both 0x100000 and 0x20000, so a label ending in V gives "Shift+Super+V".
    if (modifierFlags & 0x40000) {
        parts << QStringLiteral("Ctrl");
    }
    if (modifierFlags & 0x80000) {
        parts << QStringLiteral("Alt");
    }
    if (modifierFlags & 0x20000) {
        parts << QStringLiteral("Shift");
    }
    if (modifierFlags & 0x100000) {
        parts << QStringLiteral("Super");
    }
    // Drop the modifier symbols in front of the key.
    const QString symbols = QStringLiteral("\u2303\u2325\u21E7\u2318");
    QString key = keyLabel;
    // Only leading characters found among the four symbols are removed; the rest of the label is
    // kept as the key name.
    while (!key.isEmpty() && symbols.contains(key.front())) {
        key.remove(0, 1);
    }
    parts << key;
    return parts.join(QLatin1Char('+'));
}

QString settingsStyleSheet() {
    QFile file(QStringLiteral(":/settings/SettingsStyle.qss"));
    // A missing or unreadable resource gives an empty style sheet rather than an error.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

SettingsViewController::SettingsViewController(SettingsServices services, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::SettingsViewController>()), m_services(std::move(services)) {
    initSettingsResources();
    m_ui->setupUi(this);
    setStyleSheet(settingsStyleSheet());
    m_ui->headerLayout->setStretch(1, 1); // the title takes the middle, centred between the side widgets
    // What the screen shows before it knows whether the copy keystroke can be watched.
    m_ui->accessibilityStatusImage->setPixmap(
        StatusImage::pixmap(StatusImage::Status::Unknown, devicePixelRatioF()));
    m_ui->accessibilityStatusText->setText(QStringLiteral("copy keystroke unavailable"));
    // Lines about the session, under the shortcut presets and above the copy detection.
    m_showHistoryNote = new QLabel(this);
    m_showHistoryNote->setObjectName(QStringLiteral("showHistoryNote"));
    m_showHistoryNote->setWordWrap(true);
    m_showHistoryNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_showHistoryNote->hide();
    if (auto* box = qobject_cast<QBoxLayout*>(m_ui->shortcutTitle->parentWidget()->layout())) {
        box->addWidget(m_showHistoryNote);
    }
    m_sessionNote = new QLabel(this);
    m_sessionNote->setObjectName(QStringLiteral("sessionNote"));
    m_sessionNote->setWordWrap(true);
    m_sessionNote->hide();
    if (auto* box = qobject_cast<QBoxLayout*>(m_ui->accesibilityBox->layout())) {
        box->insertWidget(0, m_sessionNote);
    }
    // The controller works on these widgets directly; its load() runs only after the
    // accountChanged relay below is connected.
    m_cloudAccount = std::make_unique<CloudAccountController>(
        CloudAccountController::Fields{m_ui->serverUrlField, m_ui->userField, m_ui->passwordField,
                                       m_ui->butTestConnection, m_ui->connectionStatusText},
        m_services);
    // connectActions must come before updateControls: it creates m_captureSettings, which
    // updateControls refreshes only when it is non-null.
    connectActions();
    updateControls();
    // Every account change announces cloudAccountChanged; a sync run is requested only while the
    // icloud preference is on.
    connect(m_cloudAccount.get(), &CloudAccountController::accountChanged, this, [this] {
        Q_EMIT cloudAccountChanged();
        if (m_settings.getBool(UserPreferences::icloud)) {
            Q_EMIT cloudSyncRequested();
        }
    });
    m_cloudAccount->load();
}

SettingsViewController::~SettingsViewController() {
    Log::print(QStringLiteral("Release settings"));
}

void SettingsViewController::connectActions() {
    Ui::SettingsViewController& ui = *m_ui;
    connect(ui.butBack, &QAbstractButton::clicked, this, [this] { handleClose(m_ui->butBack); });
    connect(ui.butLaunchAtStartup, &QAbstractButton::clicked, this,
            [this] { handleLaunchAtStartup(m_ui->butLaunchAtStartup); });
    connect(ui.butKeyboardNavigation, &QAbstractButton::clicked, this,
            [this] { handleButKeyboardNavigation(m_ui->butKeyboardNavigation); });
    connect(ui.butPasteAutomatically, &QAbstractButton::clicked, this,
            [this] { handleButPasteAutomatically(m_ui->butPasteAutomatically); });
    connect(ui.butRequestAccessibility, &QAbstractButton::clicked, this,
            [this] { handleButRequestAccessibility(m_ui->butRequestAccessibility); });
    connect(ui.butInstallScript, &QAbstractButton::clicked, this,
            [this] { handleInstallScript(m_ui->butInstallScript); });
    // segmentClicked is sent only for user clicks, so setSelectedSegment calls made by
    // updateControls never loop back into these handlers.
    connect(ui.shortcutsSegmentedControl, &SegmentedControl::segmentClicked, this,
            [this] { handleShortcutSegmentedControl(m_ui->shortcutsSegmentedControl); });
    connect(ui.copyMethodSegmentedControl, &SegmentedControl::segmentClicked, this,
            [this] { handleCopyMethodSegmentedControl(m_ui->copyMethodSegmentedControl); });
    // Below the copy method: the mouse selection and the applications not recorded.
    m_captureSettings = new CaptureSettingsBox(m_settings, ui.accesibilityBox);
    ui.accesibilityBoxLayout->addWidget(m_captureSettings);
    // A change of mouse selection is reported as a change of copy method.
    connect(m_captureSettings, &CaptureSettingsBox::mouseSelectionChanged, this,
            &SettingsViewController::copyMethodChanged);
    // valueChanged fires for every step of a drag, and each step writes the preference at once.
    connect(ui.historySlider, &QSlider::valueChanged, this,
            [this] { handleHistorySlider(m_ui->historySlider); });
    connect(ui.cacheSlider, &QSlider::valueChanged, this, [this] { handleCacheSlider(m_ui->cacheSlider); });
    connect(ui.butIcloud, &QAbstractButton::clicked, this, [this] { handleButIcloud(m_ui->butIcloud); });
}

void SettingsViewController::updateControls() {
    Ui::SettingsViewController& ui = *m_ui;
    ui.windowTitle->setText(QStringLiteral("zeraz ") + QString::fromLatin1(BuildConfig::AppVersion));
    ui.butLaunchAtStartup->setChecked(m_settings.getBool(UserPreferences::launchAtStartup));
    if (m_captureSettings != nullptr) {
        m_captureSettings->updateControls();
    }
    {
        // The slider handlers run explicitly below, once each.
        const QSignalBlocker historyBlocker(ui.historySlider);
        const QSignalBlocker cacheBlocker(ui.cacheSlider);
        ui.historySlider->setValue(m_settings.getInt(UserPreferences::historyDuration));
        ui.cacheSlider->setValue(m_settings.getInt(UserPreferences::cacheDuration));
    }
    ui.butKeyboardNavigation->setChecked(m_settings.getBool(UserPreferences::enableKeyboardNavigation));
    // The stored cleanup time is shown in local time with the system locale, e.g. "last cleanup:
    // 14:05 • March 07" in an English locale.
    ui.cleanupText->setText(
        QStringLiteral("last cleanup: ") +
        QLocale::system().toString(m_appDefaults.getDate(AppStatus::lastCleanup).toLocalTime(),
                                   QStringLiteral("HH:mm • MMMM dd")));
    // Writes the labels, and stores back the values the sliders can show.
    handleHistorySlider(ui.historySlider);
    handleCacheSlider(ui.cacheSlider);
    ui.butIcloud->setChecked(m_settings.getBool(UserPreferences::icloud));
    updateShortcuts();
    ui.butPasteAutomatically->setChecked(m_settings.getBool(UserPreferences::paste));
    updatePasteScriptStatus();
    // Without a session service every line is empty, the same as an X11 session, so only the trust
    // check decides the copy method.
    const SettingsServices::Session session =
        m_services.session ? m_services.session() : SettingsServices::Session{};
    m_sessionNote->setText(session.note);
    m_sessionNote->setHidden(session.note.isEmpty());
    m_showHistoryNote->setText(session.showHistory);
    m_showHistoryNote->setHidden(session.showHistory.isEmpty());
    // Three outcomes: the session forbids watching keystrokes, the process is trusted, or it is
    // not; the first and last force copyMethod to 0, and the last line selects the segment from
    // that possibly rewritten value.
    if (!session.copyKeystrokeUnavailable.isEmpty()) {
        // Nothing to ask for: the session does not let any application see another's keys.
        ui.accessibilityStatusImage->setPixmap(
            StatusImage::pixmap(StatusImage::Status::Unavailable, devicePixelRatioF()));
        ui.accessibilityStatusText->setWordWrap(true);
        ui.accessibilityStatusText->setText(QStringLiteral("copy keystroke unavailable: ") +
                                            session.copyKeystrokeUnavailable);
        ui.butRequestAccessibility->setHidden(true);
        m_settings.setValue(0, UserPreferences::copyMethod);
    } else if (m_services.accessibilityTrust.isProcessTrusted()) {
        ui.accessibilityStatusImage->setPixmap(
            StatusImage::pixmap(StatusImage::Status::Available, devicePixelRatioF()));
        ui.accessibilityStatusText->setText(QStringLiteral("accessibility enabled"));
        ui.butRequestAccessibility->setHidden(true);
    } else {
        // Without global key events the copy keystroke cannot be watched.
        m_settings.setValue(0, UserPreferences::copyMethod);
        // The status image and text keep whatever they showed before, the constructor's unknown
        // state or an earlier call's, because this branch does not set them.
        ui.butRequestAccessibility->setHidden(false);
    }
    ui.copyMethodSegmentedControl->setSelectedSegment(m_settings.getInt(UserPreferences::copyMethod));
}

void SettingsViewController::updatePasteScriptStatus() {
    Ui::SettingsViewController& ui = *m_ui;
    // A missing callback counts as not installed, so the install button is shown.
    const bool installed = m_services.isPasteScriptInstalled && m_services.isPasteScriptInstalled();
    ui.scriptStatusImage->setPixmap(StatusImage::pixmap(
        installed ? StatusImage::Status::Available : StatusImage::Status::Unavailable, devicePixelRatioF()));
    ui.scriptStatusText->setText(installed ? QStringLiteral("paste script installed")
                                           : QStringLiteral("paste script not installed"));
    ui.butInstallScript->setHidden(installed);
}

void SettingsViewController::updateShortcuts() {
    const int key = m_settings.getInt(UserPreferences::pasteKey);
    const int modifiers = m_settings.getInt(UserPreferences::pasteModifierKey);
    SegmentedControl* control = m_ui->shortcutsSegmentedControl;
    // Labels and tooltips are rewritten only when a label function is set; otherwise the interface
    // file's texts stay.
    for (int segment = 0; segment < 4; ++segment) {
        const Preset& preset = presets[segment];
        if (m_services.shortcutLabel) {
            const QString label = m_services.shortcutLabel(preset.keyCode, preset.modifierFlags);
            control->setLabel(segment, label);
            // Example: preset 0 has flags 0x80000, which maps to Alt, so a label ending in V gives
            // the tooltip "Alt+V".
            control->segment(segment)->setToolTip(linuxKeyNames(preset.modifierFlags, label));
        }
        // When the stored shortcut matches no preset, nothing is selected here and the control
        // keeps whatever selection it had.
        if (preset.modifierFlags == modifiers && preset.keyCode == key) {
            control->setSelectedSegment(segment);
        }
    }
}

void SettingsViewController::handleClose(QAbstractButton*) {
    // The application releases this screen while it shows the popup: not from inside the
    // button's own click.
    QPointer<SettingsViewController> self(this);
    // The QPointer covers the screen being deleted before the queued call runs; then nothing is
    // emitted.
    QMetaObject::invokeMethod(
        qApp,
        [self] {
            if (self != nullptr) {
                Q_EMIT self->closeRequested();
            }
        },
        Qt::QueuedConnection);
}

void SettingsViewController::handleLaunchAtStartup(QAbstractButton* sender) {
    const bool on = sender->isChecked();
    // The preference stays on only when registration succeeded; after a failed enable it is stored
    // false, and updateControls unchecks the button to match.
    const bool succeeded = m_services.loginItems.setEnabled(launcherIdentifier(), on);
    m_settings.setValue(succeeded && on, UserPreferences::launchAtStartup);
    updateControls();
}

void SettingsViewController::handleButKeyboardNavigation(QAbstractButton* sender) {
    m_settings.setValue(sender->isChecked(), UserPreferences::enableKeyboardNavigation);
    // Keyboard navigation is read when the popup is built, hence popupSettingsChanged; paste
    // automatically emits nothing.
    Q_EMIT popupSettingsChanged();
}

void SettingsViewController::handleButPasteAutomatically(QAbstractButton* sender) {
    m_settings.setValue(sender->isChecked(), UserPreferences::paste);
}

void SettingsViewController::handleButIcloud(QAbstractButton* sender) {
    m_settings.setValue(sender->isChecked(), UserPreferences::icloud);
    // Both switching on and switching off request a sync run.
    Q_EMIT cloudSyncRequested();
}

void SettingsViewController::handleShortcutSegmentedControl(SegmentedControl* sender) {
    const int segment = sender->selectedSegment();
    // -1 (nothing selected) and indices past the four presets are ignored, leaving both
    // preferences unchanged.
    if (segment < 0 || segment > 3) {
        return;
    }
    m_settings.setValue(presets[segment].keyCode, UserPreferences::pasteKey);
    m_settings.setValue(presets[segment].modifierFlags, UserPreferences::pasteModifierKey);
    Q_EMIT hotkeyChanged();
}

void SettingsViewController::handleCopyMethodSegmentedControl(SegmentedControl* sender) {
    const int method = sender->selectedSegment();
    // Only segments 0 and 1 are methods; 1 needs the copy keystroke watched, so it goes through
    // the accessibility check.
    if (method != 0 && method != 1) {
        return;
    }
    m_settings.setValue(method, UserPreferences::copyMethod);
    // copyMethodChanged is sent at once below and, for method 1, again from the continuation after
    // updateControls, which may have reset the method to 0; when already trusted, both emissions
    // happen before this returns.
    if (method == 1) {
        QPointer<SettingsViewController> self(this);
        askForAccessibility([self] {
            if (self != nullptr) {
                self->updateControls();
                Q_EMIT self->copyMethodChanged();
            }
        });
    }
    Q_EMIT copyMethodChanged();
}

void SettingsViewController::handleButRequestAccessibility(QAbstractButton*) {
    QPointer<SettingsViewController> self(this);
    // Only refreshes the controls; unlike the copy method path it sends no copyMethodChanged.
    askForAccessibility([self] {
        if (self != nullptr) {
            self->updateControls();
        }
    });
}

QString SettingsViewController::accessibilityAlertMessage() {
    return QStringLiteral("enable accessibility for 'zeraz'");
}

QString SettingsViewController::accessibilityAlertInformativeText() {
    return QStringLiteral("zeraz sees the copy keystroke through the X server's XInput 2 extension. Once you "
                          "run zeraz in an X11 session whose X server offers XInput 2, click OK.");
}

void SettingsViewController::askForAccessibility(std::function<void()> continuation) {
    // On X11 there is no permission to grant: asking again only checks again.
    if (m_services.accessibilityTrust.isProcessTrusted() ||
        m_services.accessibilityTrust.isProcessTrusted()) {
        // When trusted, the continuation runs synchronously before this returns and no alert is
        // shown.
        continuation();
        return;
    }
    // The screen stops being closable before the alert appears; the finished handler makes it
    // closable again.
    setAlertOpen(true);
    auto* alert = new QMessageBox(QMessageBox::Warning, accessibilityAlertMessage(),
                                  accessibilityAlertMessage(), QMessageBox::Ok, window());
    alert->setObjectName(QStringLiteral("accessibilityAlert"));
    alert->setInformativeText(accessibilityAlertInformativeText());
    // Window-modal and shown with open(), so this returns at once and the continuation runs later
    // from finished, once the alert is dismissed.
    alert->setWindowModality(Qt::WindowModal);
    // The alert deletes itself after closing, so no pointer to it is kept here.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SettingsViewController> self(this);
    // The continuation runs even if this screen is gone, since it guards itself; the screen's own
    // state is touched only through the QPointer.
    connect(alert, &QMessageBox::finished, this, [self, continuation = std::move(continuation)] {
        continuation();
        if (self != nullptr) {
            self->setAlertOpen(false);
            Q_EMIT self->popupSettingsChanged();
        }
    });
    alert->open();
}

void SettingsViewController::handleHistorySlider(QSlider* sender) {
    const int value = sender->value();
    // Example: 1 gives "history: 1 day", 3 gives "history: 3 days".
    m_settings.setValue(value, UserPreferences::historyDuration);
    m_ui->historyTextField->setText(QStringLiteral("history: ") + QString::number(value) +
                                    QStringLiteral(" day") + (value > 1 ? QStringLiteral("s") : QString()));
}

void SettingsViewController::handleCacheSlider(QSlider* sender) {
    const int value = sender->value();
    m_settings.setValue(value, UserPreferences::cacheDuration);
    // Each slider step is five minutes and values below 1 mean never: 0 gives "never", 6 gives "30
    // min".
    m_ui->cacheTextField->setText(
        QStringLiteral("cache duration: ") +
        (value < 1 ? QStringLiteral("never") : QString::number(value * 5) + QStringLiteral(" min")));
}

void SettingsViewController::handleInstallScript(QAbstractButton*) {
    // Without an openUrl service the button does nothing.
    if (m_services.openUrl) {
        m_services.openUrl(SettingsServices::pasteScriptHelpUrl());
    }
}

void SettingsViewController::setAlertOpen(bool open) {
    // closableChanged is sent only on a real change, so repeated calls with the same state are
    // silent.
    if (m_alertOpen == open) {
        return;
    }
    m_alertOpen = open;
    Q_EMIT closableChanged(!open);
}

void SettingsViewController::changeEvent(QEvent* event) {
    // The user may have installed the paste script while the window was in the background.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Runs only when the window becomes active, not when it loses focus; the base class still
        // gets every change event.
        updatePasteScriptStatus();
    }
    QWidget::changeEvent(event);
}
