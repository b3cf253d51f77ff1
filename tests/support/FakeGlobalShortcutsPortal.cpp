/*
 * A fake of the desktop portal's GlobalShortcuts interface, served on a given D-Bus connection so
 * tests can drive shortcut registration. CreateSession registers a session object, BindShortcuts
 * records the requested shortcuts, and press() sends the Activated signal. Each call returns a
 * request path, and respond() later sends its Response signal on that path. With withInterface
 * false the fake only owns the service name, with no object at the portal path.
 */
#include "FakeGlobalShortcutsPortal.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTimer>

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const FakePortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FakePortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

FakeGlobalShortcutsPortal::FakeGlobalShortcutsPortal(const QDBusConnection& bus, bool withInterface)
    : m_bus(bus) {
    // The custom struct and its list are registered before any D-Bus message carrying them is
    // marshalled.
    qDBusRegisterMetaType<FakePortalShortcut>();
    qDBusRegisterMetaType<QList<FakePortalShortcut>>();
    if (withInterface) {
        m_bus.registerObject(kPortalPath, this, QDBusConnection::ExportAllSlots);
    }
    // Whether the service name was obtained is kept in registered, so tests can check it.
    registered = m_bus.registerService(kPortalService);
}

FakeGlobalShortcutsPortal::~FakeGlobalShortcutsPortal() {
    m_bus.unregisterService(kPortalService);
    m_bus.unregisterObject(kPortalPath);
    // Every session object that CreateSession registered is unregistered too, so nothing on the
    // bus points at a deleted session.
    for (const auto& session : std::as_const(sessions)) {
        m_bus.unregisterObject(session.first);
    }
}

void FakeGlobalShortcutsPortal::press(const QString& session, const QString& id) {
    QDBusMessage signal = QDBusMessage::createSignal(
        kPortalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
    // Arguments are the session path, the shortcut id, a fixed timestamp of 1 and empty options.
    signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
    m_bus.send(signal);
}

QDBusObjectPath FakeGlobalShortcutsPortal::CreateSession(const QVariantMap& options) {
    const QString request = requestPath(options);
    const QString session =
        QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
            .arg(sender(), options.value(QStringLiteral("session_handle_token")).toString());
    auto object = std::make_shared<FakePortalSession>();
    // The shared pointer kept in sessions keeps the exported object alive as long as its path
    // stays registered.
    m_bus.registerObject(session, object.get(), QDBusConnection::ExportAllSlots);
    sessions.append({session, object});
    respond(request, 0, {{QStringLiteral("session_handle"), session}});
    return QDBusObjectPath(request);
}

QDBusObjectPath FakeGlobalShortcutsPortal::BindShortcuts(const QDBusObjectPath& /*session*/,
                                                         const QList<FakePortalShortcut>& shortcuts,
                                                         const QString& /*parentWindow*/,
                                                         const QVariantMap& options) {
    const QString request = requestPath(options);
    if (declineBinding) {
        // Response code 1 reports that the binding was declined, with no results.
        respond(request, 1, {});
        return QDBusObjectPath(request);
    }
    // The shortcuts as requested are kept for tests to inspect.
    boundShortcuts = shortcuts;
    QList<FakePortalShortcut> bound;
    for (const FakePortalShortcut& shortcut : shortcuts) {
        bound.append(
            {shortcut.id,
             {{QStringLiteral("description"), shortcut.properties.value(QStringLiteral("description"))},
              {QStringLiteral("trigger_description"), QStringLiteral("Press Alt+V")}}});
    }
    respond(request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
    return QDBusObjectPath(request);
}

QString FakeGlobalShortcutsPortal::sender() const {
    // Builds the request or session path segment from the caller's unique bus name. The leading
    // character is dropped and dots become underscores, so ":1.42" becomes "1_42".
    QString name = message().service().mid(1);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return name;
}

QString FakeGlobalShortcutsPortal::requestPath(const QVariantMap& options) const {
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
        .arg(sender(), options.value(QStringLiteral("handle_token")).toString());
}

void FakeGlobalShortcutsPortal::respond(const QString& request, uint code, const QVariantMap& results) {
    // The Response signal is deferred to a later event-loop turn, so it is sent after the method
    // call has returned its request path to the caller.
    QTimer::singleShot(0, this, [this, request, code, results] {
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << code << results;
        m_bus.send(signal);
    });
}
