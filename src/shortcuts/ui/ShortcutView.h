#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/binding/ShortcutDefaultsController.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;
class ShortcutValidator;
class ShortcutValueTransformer;

// A button-like control that records a keyboard shortcut. Clicking it starts recording; the
// next key combination the validator accepts becomes its value. A small hint area on the
// right clears the shortcut or cancels recording. At most one control records at a time.
// The value can be bound to a user default, so that it is stored and read back by key.
class ShortcutView final : public QWidget {
    Q_OBJECT
public:
    // One text the control draws: where, aligned how, and in which button state.
    struct DrawStep {
        QString title;
        Qt::Alignment alignment;
        QRect frame;
        bool on = false;
        bool enabled = true;
    };

    explicit ShortcutView(QWidget* parent = nullptr);
    ~ShortcutView() override;

    const std::optional<Shortcut>& shortcutValue() const { return m_shortcutValue; }
    void setShortcutValue(const std::optional<Shortcut>& shortcut);

    ShortcutValidator* shortcutValidator() const { return m_shortcutValidator; }
    void setShortcutValidator(ShortcutValidator* validator) { m_shortcutValidator = validator; }

    // Called after every change of the value.
    void setShortcutValueChange(std::function<void(ShortcutView*)> change) {
        m_shortcutValueChange = std::move(change);
    }

    bool isRecording() const { return m_recording; }
    void setRecording(bool recording);

    bool showsDeleteButton() const { return m_showsDeleteButton; }
    void setShowsDeleteButton(bool shows);

    // Whether the control takes keyboard focus.
    bool acceptsFirstResponder() const { return m_acceptsFirstResponder; }
    void setAcceptsFirstResponder(bool accepts);

    bool isHinting() const { return m_hinting; }

    const std::optional<QString>& shortcutPlaceholder() const { return m_shortcutPlaceholder; }
    void setShortcutPlaceholder(const std::optional<QString>& placeholder);

    // 0 rounded rectangle, 1 textured rounded, 2 rounded, 3 flat.
    int style() const { return m_style; }
    void setStyle(int style);

    int hintWidth() const;
    QRect shortcutRect() const;
    QRect hintRect() const;

    // Where bound values are stored; without one, binding to a key does nothing.
    void setDefaultsController(ShortcutDefaultsController* controller) { m_defaults = controller; }

    // User-defaults binding of the value. Without a transformer the default holds the
    // shortcut's keyed archive.
    void setAssociatedUserDefaultsKey(const QString& key, const ShortcutValueTransformer* transformer);
    void setAssociatedUserDefaultsKey(const QString& key, const QString& transformerName);
    void setAssociatedUserDefaultsKey(const QString& key);
    std::optional<QString> associatedUserDefaultsKey() const;

    // What the control shows, in drawing order.
    QList<DrawStep> drawSteps() const;
    // The tool tip at a point; empty where there is none.
    QString toolTipAt(const QPoint& position) const;

    QString accessibleLabel() const;
    static QString accessibleHelp();
    // The accessibility press action: starts recording unless already recording.
    bool accessibilityPress();
    const QString& lastAnnouncement() const { return m_lastAnnouncement; }

    // Applies the recording rules to one key event; true when it is consumed.
    bool handleRecordingEvent(const Shortcut& shortcut);
    // The shortcut a key event stands for (modifier keys included in its own flags).
    static Shortcut shortcutWithEvent(const QKeyEvent& event);

    // The control that records now, if any.
    static ShortcutView* recordingView();
    // How many key-event monitors exist (zero or one).
    static int keyMonitorCount();

    // Replace the system beep and the modal alert (tests).
    static void setBeepHandler(std::function<void()> handler);
    static void
    setAlertHandler(std::function<void(const QString& message, const QString& informativeText)> handler);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    QSize sizeHint() const override;

private:
    void setHinting(bool hinting);
    void updateTrackingArea();
    void setMonitoring(bool on);
    void propagateValue(const std::optional<Shortcut>& shortcut, const QString& binding);
    void applyBoundValue();
    void announce(const QString& text);
    int cellFontPointSize() const { return 11; }

    std::optional<Shortcut> m_shortcutValue;
    ShortcutValidator* m_shortcutValidator;
    std::function<void(ShortcutView*)> m_shortcutValueChange;
    bool m_recording = false;
    bool m_showsDeleteButton = true;
    bool m_acceptsFirstResponder = false;
    bool m_hinting = false;
    bool m_trackingHint = false;
    std::optional<QString> m_shortcutPlaceholder;
    int m_style = 0;
    QString m_lastAnnouncement;

    // The "shortcutValue" binding.
    QPointer<ShortcutDefaultsController> m_defaults;
    std::optional<QString> m_boundKey;
    const ShortcutValueTransformer* m_boundTransformer = nullptr;
    QString m_boundTransformerName;
    QMetaObject::Connection m_bindingConnection;
};
