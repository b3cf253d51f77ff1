/*
 * A button-like widget that records a global shortcut from the keyboard, shows it, and keeps it in
 * step with a user-defaults key. Only one view records at a time: shared state holds the recording
 * view and one application-wide event filter. The filter exists only while recording and turns key
 * presses and modifier changes into Shortcut values for handleRecordingEvent. That method
 * validates each candidate, beeps or alerts through replaceable handlers, and stores it with
 * setShortcutValue, which repaints, writes the bound key through a transformer and notifies the
 * change callback.
 */
#include "shortcuts/ui/ShortcutView.h"

#include "platform/KeyboardLayout.h"
#include "platform/Log.h"
#include "shortcuts/ShortcutLocalization.h"
#include "shortcuts/binding/ShortcutDefaultsController.h"
#include "shortcuts/binding/ShortcutValidator.h"
#include "shortcuts/binding/ShortcutValueTransformer.h"
#include "shortcuts/ui/ShortcutViewAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>
#include <QWindow>

namespace {

const QString shortcutValueBinding = QStringLiteral("shortcutValue");
const QString propagateMethod = QStringLiteral("-[ShortcutView propagateValue:forBinding:]");

QString tr(const char* key, const char* comment) {
    return ShortcutLocalization::localized(QString::fromUtf8(key), comment);
}

// The key monitor: while a control records, it sees every key press and modifier change of
// the application before any widget does.
class KeyMonitor final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shared by every ShortcutView. recordingView is a QPointer, so it reads null once that view is
// destroyed.
struct SharedState {
    QPointer<ShortcutView> recordingView;
    KeyMonitor* keyMonitor = nullptr;
    QMetaObject::Connection resignObserver;
    // setBeepHandler and setAlertHandler can replace both handlers. The default alert runs a modal
    // box and blocks until it is dismissed.
    std::function<void()> beep = [] {
        QApplication::beep();
    };
    std::function<void(const QString&, const QString&)> alert = [](const QString& message,
                                                                   const QString& informative) {
        QMessageBox box(QMessageBox::Critical, QString(), message, QMessageBox::NoButton);
        box.setInformativeText(informative);
        box.addButton(tr("OK", "Alert button when shortcut is already used"), QMessageBox::AcceptRole);
        box.exec();
    };
};

SharedState& shared() {
    static SharedState state;
    return state;
}

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// AltGr and the Hyper keys count as modifier keys for release events but add no flag here.
quint64 modifierOfKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
        return Shortcut::ShiftFlag;
    case Qt::Key_Control:
        return Shortcut::ControlFlag;
    case Qt::Key_Alt:
        return Shortcut::OptionFlag;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Shortcut::CommandFlag;
    default:
        return 0;
    }
}

// Virtual key codes of Qt keys, for events that carry no usable scan code.
std::optional<quint64> virtualKeyOfQtKey(int key) {
    // The table is built once, on the first call. A key missing from it gives no code, which
    // shortcutWithEvent turns into Shortcut::NotFound.
    static const QHash<int, quint64> table = [] {
        QHash<int, quint64> t;
        const quint64 letters[26] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                     45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
        for (int i = 0; i < 26; ++i) {
            t.insert(Qt::Key_A + i, letters[i]);
        }
        const quint64 digits[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
        for (int i = 0; i < 10; ++i) {
            t.insert(Qt::Key_0 + i, digits[i]);
        }
        const quint64 functionKeys[12] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
        for (int i = 0; i < 12; ++i) {
            t.insert(Qt::Key_F1 + i, functionKeys[i]);
        }
        t.insert(Qt::Key_Tab, 48);
        t.insert(Qt::Key_Backtab, 48);
        t.insert(Qt::Key_Backspace, 51);
        t.insert(Qt::Key_Delete, 117);
        t.insert(Qt::Key_Escape, 53);
        t.insert(Qt::Key_Return, 36);
        t.insert(Qt::Key_Enter, 76);
        t.insert(Qt::Key_Space, 49);
        t.insert(Qt::Key_Left, 123);
        t.insert(Qt::Key_Right, 124);
        t.insert(Qt::Key_Down, 125);
        t.insert(Qt::Key_Up, 126);
        t.insert(Qt::Key_Home, 115);
        t.insert(Qt::Key_End, 119);
        t.insert(Qt::Key_PageUp, 116);
        t.insert(Qt::Key_PageDown, 121);
        t.insert(Qt::Key_Shift, 56);
        t.insert(Qt::Key_Control, 59);
        t.insert(Qt::Key_Alt, 58);
        t.insert(Qt::Key_Meta, 55);
        t.insert(Qt::Key_Super_L, 55);
        t.insert(Qt::Key_Super_R, 54);
        return t;
    }();
    const auto it = table.constFind(key);
    return it == table.constEnd() ? std::nullopt : std::optional<quint64>(*it);
}

bool KeyMonitor::eventFilter(QObject* /*watched*/, QEvent* event) {
    ShortcutView* view = shared().recordingView;
    // With no recording view, the filter lets every event through.
    if (view == nullptr) {
        return false;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) {
        return false;
    }
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Releases matter only for modifier keys (a modifier change).
    if (type == QEvent::KeyRelease && !isModifierKey(keyEvent->key())) {
        return false;
    }
    const Shortcut shortcut = ShortcutView::shortcutWithEvent(*keyEvent);
    // ShortcutOverride arrives before the key press. Accepting it makes Qt deliver the press as a
    // plain key event instead of firing a matching application shortcut. Returning false lets that
    // press reach this filter next.
    if (type == QEvent::ShortcutOverride) {
        // Keep the application's own shortcuts from firing, except those that pass through.
        const bool passesThrough =
            shortcut.keyCode() == 48 || (shortcut.modifierFlags() == Shortcut::CommandFlag &&
                                         (shortcut.keyCode() == 13 || shortcut.keyCode() == 12));
        if (!passesThrough) {
            event->accept();
        }
        return false;
    }
    // When handleRecordingEvent returns false, the event continues to its normal receiver.
    if (!view->handleRecordingEvent(shortcut)) {
        return false;
    }
    event->accept();
    return true;
}

} // namespace

ShortcutView::ShortcutView(QWidget* parent)
    : QWidget(parent), m_shortcutValidator(&ShortcutValidator::sharedValidator()) {
    ShortcutViewAccessible::installFactory();
    QFont cellFont = font();
    cellFont.setPointSize(cellFontPointSize());
    setFont(cellFont);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    updateTrackingArea();
}

ShortcutView::~ShortcutView() {
    // A null recording view also stops the monitor, which covers a recorder that was destroyed
    // earlier. While another view is recording, nothing is touched.
    if (shared().recordingView == this || shared().recordingView.isNull()) {
        shared().recordingView = nullptr;
        setMonitoring(false);
    }
    QObject::disconnect(m_bindingConnection);
}

ShortcutView* ShortcutView::recordingView() {
    return shared().recordingView;
}

int ShortcutView::keyMonitorCount() {
    // At most one monitor exists, so the count is 0 or 1.
    return shared().keyMonitor != nullptr ? 1 : 0;
}

void ShortcutView::setBeepHandler(std::function<void()> handler) {
    // An empty handler restores the default beep. setAlertHandler, by contrast, keeps an empty
    // handler, and handleRecordingEvent then skips the alert.
    shared().beep = handler ? std::move(handler) : [] {
        QApplication::beep();
    };
}

void ShortcutView::setAlertHandler(std::function<void(const QString&, const QString&)> handler) {
    shared().alert = std::move(handler);
}

void ShortcutView::setShortcutValue(const std::optional<Shortcut>& shortcut) {
    // The value is stored without comparing, so setting the same value again still writes the
    // defaults and calls the change callback. applyBoundValue compares first so that it does not
    // write back.
    m_shortcutValue = shortcut;
    update(); // tool tips are computed when asked for
    propagateValue(shortcut, shortcutValueBinding);
    if (m_shortcutValueChange) {
        m_shortcutValueChange(this);
    }
}

void ShortcutView::setShortcutPlaceholder(const std::optional<QString>& placeholder) {
    m_shortcutPlaceholder = placeholder;
    update();
}

void ShortcutView::setShowsDeleteButton(bool shows) {
    m_showsDeleteButton = shows;
    update();
}

void ShortcutView::setAcceptsFirstResponder(bool accepts) {
    m_acceptsFirstResponder = accepts;
    setFocusPolicy(accepts ? Qt::StrongFocus : Qt::NoFocus);
}

void ShortcutView::setStyle(int style) {
    // Valid styles are 0 through 3. hintWidth and drawSteps give styles 1, 2 and 3 their own
    // geometry, and style 0 takes the defaults.
    if (style == m_style || style < 0 || style > 3) {
        return;
    }
    m_style = style;
    update();
}

void ShortcutView::setRecording(bool recording) {
    SharedState& state = shared();
    if (recording) {
        // Starting to record ends any other view's recording first. The view claims the shared
        // slot even when it is disabled, but then returns before it starts the monitor.
        if (state.recordingView != nullptr && state.recordingView != this) {
            state.recordingView->setRecording(false);
        }
        state.recordingView = this;
        if (!isEnabled()) {
            return;
        }
    }
    // ended is computed before m_recording changes, so the announcement fires only when recording
    // goes from on to off.
    const bool ended = m_recording && !recording;
    if (recording != m_recording) {
        m_recording = recording;
        m_shortcutPlaceholder.reset();
    }
    if (!recording && state.recordingView == this) {
        state.recordingView = nullptr;
    }
    setMonitoring(recording);
    update();
    if (ended) {
        announce(m_shortcutValue ? tr("Shortcut set", "VoiceOver: Shortcut set")
                                 : tr("Shortcut cleared", "VoiceOver: Shortcut cleared"));
    }
}

void ShortcutView::setMonitoring(bool on) {
    SharedState& state = shared();
    if (on && state.keyMonitor == nullptr) {
        // The filter is installed on the application, so it sees events for every window. The
        // focus observer is queued, so it checks the active window after the change has settled,
        // and it uses the monitor as its context object.
        state.keyMonitor = new KeyMonitor;
        qApp->installEventFilter(state.keyMonitor);
        // Recording stops when the control's window stops being the active window.
        state.resignObserver = QObject::connect(
            qApp, &QGuiApplication::focusWindowChanged, state.keyMonitor,
            [] {
                ShortcutView* view = shared().recordingView;
                if (view != nullptr && !view->isActiveWindow()) {
                    view->setRecording(false);
                }
            },
            Qt::QueuedConnection);
    } else if (!on && state.keyMonitor != nullptr) {
        QObject::disconnect(state.resignObserver);
        qApp->removeEventFilter(state.keyMonitor);
        delete state.keyMonitor;
        state.keyMonitor = nullptr;
    }
}

Shortcut ShortcutView::shortcutWithEvent(const QKeyEvent& event) {
    std::optional<quint64> keyCode;
    // The layout's virtual key for the native scan code wins. The Qt key table is the fallback
    // when there is no layout, no scan code, or no mapping.
    if (const KeyboardLayout* layout = KeyboardLayout::current();
        layout != nullptr && event.nativeScanCode() != 0) {
        if (const auto code = layout->virtualKeyCode(event.nativeScanCode())) {
            keyCode = *code;
        }
    }
    if (!keyCode) {
        keyCode = virtualKeyOfQtKey(event.key());
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    quint64 flags = 0;
    if (modifiers & Qt::ShiftModifier) {
        flags |= Shortcut::ShiftFlag;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= Shortcut::ControlFlag;
    }
    if (modifiers & Qt::AltModifier) {
        flags |= Shortcut::OptionFlag;
    }
    if (modifiers & Qt::MetaModifier) {
        flags |= Shortcut::CommandFlag;
    }
    // X reports the state before the event: add a modifier being pressed, drop one released.
    if (const quint64 own = modifierOfKey(event.key())) {
        flags = event.type() == QEvent::KeyRelease ? (flags & ~own) : (flags | own);
    }
    return Shortcut(keyCode.value_or(Shortcut::NotFound), flags);
}

bool ShortcutView::handleRecordingEvent(const Shortcut& shortcut) {
    const quint64 keyCode = shortcut.keyCode();
    const quint64 flags = shortcut.modifierFlags();
    // The method returns true when it consumes the event. Tab, bare Backspace or Delete (clear),
    // bare Escape (cancel), and Command with 13 or 12 are handled before any validation. Only a
    // real key is then validated and stored.
    if (keyCode == 48) {
        return false; // Tab moves the focus
    }
    if (flags == 0 && (keyCode == 51 || keyCode == 117)) {
        setShortcutValue(std::nullopt);
        setRecording(false);
        return true;
    }
    if (flags == 0 && keyCode == 53) {
        setRecording(false);
        return true;
    }
    if (flags == Shortcut::CommandFlag && (keyCode == 13 || keyCode == 12)) {
        setRecording(false);
        return false; // the window or the application still closes
    }
    if (!shortcut.keyCodeString().isEmpty()) {
        // An invalid shortcut keeps recording: the user hears a beep and may try again.
        if (m_shortcutValidator != nullptr && !m_shortcutValidator->isShortcutValid(shortcut)) {
            shared().beep();
            return true;
        }
        QString explanation;
        if (m_shortcutValidator != nullptr &&
            m_shortcutValidator->isShortcutAlreadyTakenBySystem(shortcut, &explanation)) {
            // The monitor is removed while the modal alert runs, so keys typed into the alert are
            // not recorded. It is restored afterwards if the view is still recording.
            setMonitoring(false);
            QString message =
                tr("The key combination %@ cannot be used", "Title for alert when shortcut is already used");
            message.replace(QStringLiteral("%@"), shortcut.description());
            if (shared().alert) {
                shared().alert(message, explanation);
            }
            m_shortcutPlaceholder.reset();
            update();
            if (m_recording) {
                setMonitoring(true);
            }
            return true;
        }
        setShortcutValue(shortcut);
        setRecording(false);
        return true;
    }
    // An empty keyCodeString means no real key yet, as when only modifiers are held, so the
    // modifier symbols become the placeholder.
    setShortcutPlaceholder(shortcut.modifierFlagsString());
    return true;
}

int ShortcutView::hintWidth() const {
    switch (m_style) {
    case 1:
        return 25;
    case 2:
        return 26;
    case 3:
        return cellFontPointSize() + 4;
    default:
        return 23;
    }
}

// For example, a 160-pixel-wide view in style 0 gets a 137-pixel shortcut area and a 23-pixel hint
// area at its right edge.
QRect ShortcutView::shortcutRect() const {
    QRect area = rect();
    area.setWidth(qMax(0, width() - hintWidth()));
    return area;
}

QRect ShortcutView::hintRect() const {
    // Both rects clamp when the view is narrower than the hint, so a 10-pixel view gets an empty
    // shortcut area and a 10-pixel hint.
    const int hint = qMin(hintWidth(), width());
    return QRect(width() - hint, 0, hint, height());
}

// Lists what paintEvent draws, in order: an optional right-aligned glyph over the whole bounds,
// then a centered title. The first step's frame also sizes the bezel.
QList<ShortcutView::DrawStep> ShortcutView::drawSteps() const {
    const bool enabled = isEnabled();
    QRect bounds = rect();
    QRect shortcutArea = shortcutRect();
    // Styles 1 and 2 draw one pixel lower.
    if (m_style == 1 || m_style == 2) {
        bounds.translate(0, 1);
        shortcutArea.translate(0, 1);
    }
    const QString placeholder = m_shortcutPlaceholder.value_or(QString());
    QList<DrawStep> steps;
    if (m_shortcutValue) {
        // With a value, the glyph appears while recording or when the delete button is shown,
        // using a different glyph in each case. With no value, the glyph appears only while
        // recording.
        if (m_recording || m_showsDeleteButton) {
            steps.append({m_recording ? QStringLiteral("\u238B") : QStringLiteral("\u2715"),
                          Qt::AlignRight | Qt::AlignVCenter, bounds, false, enabled});
        }
        QString title;
        if (!m_recording) {
            title = m_shortcutValue->description();
        } else if (!m_hinting) {
            title = !placeholder.isEmpty()
                        ? placeholder
                        : tr("Type New Shortcut", "Non-empty shortcut button in recording state");
        } else {
            title = tr("Use Old Shortcut", "Cancel action button for non-empty shortcut in recording state");
        }
        steps.append({title, Qt::AlignCenter, shortcutArea, m_recording, enabled});
    } else if (!m_recording) {
        steps.append({tr("Record Shortcut", "Empty shortcut button in normal state"), Qt::AlignCenter, bounds,
                      false, enabled});
    } else {
        steps.append({QStringLiteral("\u238B"), Qt::AlignRight | Qt::AlignVCenter, bounds, false, enabled});
        const QString title = m_hinting ? tr("Cancel", "Cancel action button in recording state")
                              : !placeholder.isEmpty()
                                  ? placeholder
                                  : tr("Type Shortcut", "Empty shortcut button in recording state");
        steps.append({title, Qt::AlignCenter, shortcutArea, true, enabled});
    }
    return steps;
}

void ShortcutView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QList<DrawStep> steps = drawSteps();
    QStyleOptionButton option;
    option.initFrom(this);
    // This is the whole bounds in most cases, but only the shortcut area when a value is shown
    // without the glyph.
    option.rect = steps.isEmpty() ? rect() : steps.first().frame;
    option.state |=
        m_recording ? QStyle::State_On | QStyle::State_Sunken : QStyle::State_Off | QStyle::State_Raised;
    if (!isEnabled()) {
        option.state &= ~QStyle::State_Enabled;
    }
    // Style 3 is flat, so no bevel is drawn.
    if (m_style == 3) {
        option.features |= QStyleOptionButton::Flat;
    } else {
        QWidget::style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        QWidget::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    for (const DrawStep& step : steps) {
        painter.setPen(palette().color(step.enabled ? QPalette::Active : QPalette::Disabled,
                                       step.on ? QPalette::HighlightedText : QPalette::ButtonText));
        // The right-aligned glyph keeps clear of the bezel's edge.
        const QRect frame = step.alignment & Qt::AlignRight ? step.frame.adjusted(0, 0, -6, 0) : step.frame;
        painter.drawText(frame, static_cast<int>(step.alignment), step.title);
    }
}

// A click in the hint area clears a stored value or cancels recording. A click elsewhere starts
// recording, and a click outside the hint while recording is ignored.
void ShortcutView::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const bool inHint = hintRect().contains(event->position().toPoint());
    if (m_shortcutValue) {
        if (!m_recording) {
            if (inHint) {
                setShortcutValue(std::nullopt);
            } else {
                setRecording(true);
            }
        } else if (inHint) {
            setRecording(false);
        }
    } else if (!m_recording) {
        setRecording(true);
    } else if (inHint) {
        setRecording(false);
    }
}

void ShortcutView::updateTrackingArea() {
    // Tracking follows the enabled state, so a disabled view stops updating the hint on hover.
    m_trackingHint = isEnabled();
    setMouseTracking(m_trackingHint);
    // Assume the pointer is where it is now.
    setHinting(m_trackingHint && underMouse() && hintRect().contains(mapFromGlobal(QCursor::pos())));
}

void ShortcutView::setHinting(bool hinting) {
    if (hinting != m_hinting) {
        m_hinting = hinting;
        update();
    }
}

void ShortcutView::mouseMoveEvent(QMouseEvent* event) {
    if (m_trackingHint) {
        setHinting(hintRect().contains(event->position().toPoint()));
    }
    QWidget::mouseMoveEvent(event);
}

void ShortcutView::enterEvent(QEnterEvent* event) {
    if (m_trackingHint) {
        setHinting(hintRect().contains(event->position().toPoint()));
    }
    QWidget::enterEvent(event);
}

void ShortcutView::leaveEvent(QEvent* event) {
    setHinting(false);
    QWidget::leaveEvent(event);
}

void ShortcutView::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void ShortcutView::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void ShortcutView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        updateTrackingArea();
        // Any change of enabled state ends recording. A view that only holds the shared slot, as a
        // disabled view can after setRecording(true), also gives it up.
        if (m_recording || shared().recordingView == this) {
            setRecording(false);
        }
        update();
    }
    QWidget::changeEvent(event);
}

QString ShortcutView::toolTipAt(const QPoint& position) const {
    if (!m_shortcutValue || m_recording || !isEnabled()) {
        return QString();
    }
    if (hintRect().contains(position)) {
        return tr("Delete shortcut", "Tooltip for hint button near the non-empty shortcut");
    }
    if (shortcutRect().contains(position)) {
        return tr("Click to record new shortcut", "Tooltip for non-empty shortcut button");
    }
    return QString();
}

bool ShortcutView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        // With no text, the event is ignored and any earlier tooltip is hidden. Returning true in
        // both cases keeps QWidget from showing the toolTip property.
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

QSize ShortcutView::sizeHint() const {
    return QSize(160, 24);
}

QString ShortcutView::accessibleLabel() const {
    const QString shortcut = m_shortcutValue ? m_shortcutValue->description() : QStringLiteral("Empty");
    return shortcut + QLatin1Char(' ') + tr("keyboard shortcut", "VoiceOver title");
}

QString ShortcutView::accessibleHelp() {
    return tr(
        "To record a new shortcut, click this button, and then type the new shortcut, or press delete to "
        "clear an existing shortcut.",
        "VoiceOver shortcut help");
}

bool ShortcutView::accessibilityPress() {
    // Returns false while already recording, so the press is reported as not performed.
    if (m_recording) {
        return false;
    }
    setRecording(true);
    return true;
}

void ShortcutView::announce(const QString& text) {
    // The text is kept in m_lastAnnouncement; the alert event is posted only when an accessibility
    // client is active.
    m_lastAnnouncement = text;
    if (QAccessible::isActive()) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

// ---- binding of "shortcutValue" to the user defaults ----

void ShortcutView::setAssociatedUserDefaultsKey(const QString& key,
                                                const ShortcutValueTransformer* transformer) {
    // Rebinding first drops the old connection and key. An empty key or a missing defaults
    // controller therefore leaves the view unbound, with its current value unchanged.
    QObject::disconnect(m_bindingConnection);
    m_boundKey.reset();
    m_boundTransformer = transformer;
    m_boundTransformerName.clear();
    if (key.isEmpty() || m_defaults == nullptr) {
        return;
    }
    m_boundKey = key;
    m_bindingConnection =
        connect(m_defaults, &ShortcutDefaultsController::valueChanged, this, [this](const QString& changed) {
            if (m_boundKey && changed == *m_boundKey) {
                applyBoundValue();
            }
        });
    applyBoundValue();
}

void ShortcutView::setAssociatedUserDefaultsKey(const QString& key, const QString& transformerName) {
    // The pointer overload applies once with no transformer. The name is set afterwards, and the
    // value is applied again with the named transformer.
    setAssociatedUserDefaultsKey(key, static_cast<const ShortcutValueTransformer*>(nullptr));
    m_boundTransformerName = transformerName;
    if (m_boundKey) {
        applyBoundValue();
    }
}

void ShortcutView::setAssociatedUserDefaultsKey(const QString& key) {
    // Without a transformer name, the keyed-archive transformer is used.
    setAssociatedUserDefaultsKey(key, QString::fromLatin1(ShortcutValueTransformer::KeyedArchiveName));
}

std::optional<QString> ShortcutView::associatedUserDefaultsKey() const {
    return m_boundKey;
}

void ShortcutView::applyBoundValue() {
    // Each caller sets m_boundKey before calling this. An explicit transformer wins over the name.
    // With neither, or with a stored value that cannot be read, the view becomes empty. An
    // unchanged value is not set again, so nothing echoes back to the defaults.
    const ShortcutValueTransformer* transformer =
        m_boundTransformer != nullptr ? m_boundTransformer
                                      : ShortcutValueTransformer::named(m_boundTransformerName);
    const QVariant stored = m_defaults != nullptr ? m_defaults->value(*m_boundKey) : QVariant();
    const std::optional<Shortcut> value =
        transformer != nullptr ? transformer->transformedValue(stored) : std::nullopt;
    if (value != m_shortcutValue) {
        setShortcutValue(value);
    }
}

void ShortcutView::propagateValue(const std::optional<Shortcut>& shortcut, const QString& binding) {
    // This runs on every setShortcutValue; an unbound view writes nothing.
    if (binding != shortcutValueBinding || !m_boundKey) {
        return; // not bound
    }
    if (m_boundKey->isEmpty()) {
        Log::print(QStringLiteral("ERROR: NSObservedKeyPathKey was nil for binding \"%1\" in %2")
                       .arg(binding, propagateMethod));
        return;
    }
    const ShortcutValueTransformer* transformer =
        m_boundTransformer != nullptr ? m_boundTransformer
                                      : ShortcutValueTransformer::named(m_boundTransformerName);
    QVariant stored;
    // For example, with the dictionary transformer the value is stored as a map. When no
    // transformer is found for the name, the archive bytes are written, and the warning is logged
    // only for a transformer that exists but refuses the reverse direction.
    if (transformer != nullptr && transformer->allowsReverseTransformation()) {
        stored = transformer->reverseTransformedValue(shortcut);
    } else {
        if (transformer != nullptr) {
            Log::print(
                QStringLiteral("WARNING: binding \"%1\" has value transformer, but it doesn't allow reverse "
                               "transformations in %2")
                    .arg(binding, propagateMethod));
        }
        // Untransformed: the stored form of a bare shortcut is its archive.
        stored = shortcut ? QVariant(shortcut->archivedData()) : QVariant();
    }
    if (m_defaults != nullptr) {
        m_defaults->setValue(*m_boundKey, stored);
    }
}
