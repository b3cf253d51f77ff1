/*
 * Exposes a ShortcutView to Qt accessibility as a button. A factory, registered once, builds the
 * interface for objects whose class name is ShortcutView. The interface takes its name, help and
 * pressed state from the view and forwards its single press action to the view's
 * accessibilityPress.
 */
#include "shortcuts/ui/ShortcutViewAccessible.h"

#include "shortcuts/ui/ShortcutView.h"

namespace {
QAccessibleInterface* factory(const QString& className, QObject* object) {
    // Any other class gets nullptr, so Qt goes on to its other factories or its default interface.
    if (className == QLatin1String("ShortcutView") && object != nullptr && object->isWidgetType()) {
        return new ShortcutViewAccessible(static_cast<ShortcutView*>(object));
    }
    return nullptr;
}
} // namespace

ShortcutViewAccessible::ShortcutViewAccessible(ShortcutView* view)
    : QAccessibleWidget(view, QAccessible::Button) {}

ShortcutView* ShortcutViewAccessible::view() const {
    return static_cast<ShortcutView*>(widget());
}

QString ShortcutViewAccessible::text(QAccessible::Text type) const {
    switch (type) {
    case QAccessible::Name:
        return view()->accessibleLabel();
    case QAccessible::Help:
    case QAccessible::Description:
        return ShortcutView::accessibleHelp();
    default:
        return QAccessibleWidget::text(type);
    }
}

QStringList ShortcutViewAccessible::actionNames() const {
    return {pressAction()};
}

void ShortcutViewAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        view()->accessibilityPress();
    }
}

QAccessible::State ShortcutViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The view's own visibility overrides a hidden state reported by the base interface.
    state.invisible = state.invisible && !view()->isVisible();
    // While the view records, it is reported as pressed, like a button held down until a key
    // arrives.
    state.pressed = view()->isRecording();
    return state;
}

void ShortcutViewAccessible::installFactory() {
    // A function-local static is initialised only once, even across threads, so repeated calls
    // register the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}
