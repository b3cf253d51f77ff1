#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <memory>

// The portal's shortcut list as the stand-in reads it off the bus: an id and its properties.
struct FakePortalShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(FakePortalShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const FakePortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, FakePortalShortcut& shortcut);

// A session of the stand-in portal; records that the client closed it.
class FakePortalSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    bool closed = false;
public Q_SLOTS:
    void Close() { closed = true; }
};

// A stand-in for the desktop portal's GlobalShortcuts interface, on a bus connection of its
// own: it creates sessions, binds what it is asked to (or declines), answers through Request
// objects' Response signals after the method's reply as the real portal does, and presses
// shortcuts on demand. Without `withInterface` it owns the portal's name but offers no
// global shortcuts (as GNOME's portal did).
class FakeGlobalShortcutsPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
public:
    explicit FakeGlobalShortcutsPortal(const QDBusConnection& bus, bool withInterface = true);
    ~FakeGlobalShortcutsPortal() override;

    // Sends Activated for `id` in `session`.
    void press(const QString& session, const QString& id);

    bool registered = false;
    bool declineBinding = false;
    QList<QPair<QString, std::shared_ptr<FakePortalSession>>> sessions;
    QList<FakePortalShortcut> boundShortcuts;

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap& options);
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session, const QList<FakePortalShortcut>& shortcuts,
                                  const QString& parentWindow, const QVariantMap& options);

private:
    QString sender() const;
    QString requestPath(const QVariantMap& options) const;
    void respond(const QString& request, uint code, const QVariantMap& results);

    QDBusConnection m_bus;
};
