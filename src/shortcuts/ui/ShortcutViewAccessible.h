#pragma once

#include <QAccessibleWidget>

class ShortcutView;

// What assistive technologies see of a ShortcutView: a button named after its shortcut,
// with a help text, whose press action starts recording.
class ShortcutViewAccessible final : public QAccessibleWidget {
public:
    explicit ShortcutViewAccessible(ShortcutView* view);

    QString text(QAccessible::Text type) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QAccessible::State state() const override;

    static void installFactory();

private:
    ShortcutView* view() const;
};
