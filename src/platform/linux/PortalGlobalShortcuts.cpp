/*
 * Binds global shortcuts through the desktop portal in two asynchronous steps. bind() asks for a
 * session. The CreateSession Response supplies the session handle and triggers BindShortcuts,
 * whose Response yields the triggers announced by bound(). m_stage records which step awaits a
 * Response, m_requestPath the single request path being listened on, and m_portalOwner the sender
 * whose signals are accepted. Errors return to Idle and emit unavailable(), and a new bind()
 * closes the previous session first.
 */
#include "platform/linux/PortalGlobalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The portal's shortcut list, a(sa{sv}): an id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

// Writes the (sa{sv}) struct for one shortcut. Lists of these marshal as an array once both types
// are registered in the constructor.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// A value the portal sends as a string in one version and as an object path in another.
QString pathOf(const QVariant& value) {
    return value.canConvert<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path() : value.toString();
}

// Sorts call errors into three readable reasons: an unreachable portal, a portal without the
// interface, or any other failure named by its D-Bus error name.
QString reasonFor(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Disconnected:
        return QStringLiteral("no desktop portal on the session bus");
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownObject:
        return QStringLiteral("the desktop portal offers no global shortcuts");
    default:
        return QStringLiteral("the desktop portal failed: %1").arg(error.name());
    }
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

PortalGlobalShortcuts::PortalGlobalShortcuts(const QDBusConnection& bus, QObject* parent)
    : GlobalShortcuts(parent), m_bus(bus) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
    // The slot below is found by its signature, which needs the path type known by name.
    qRegisterMetaType<QDBusObjectPath>();
    // An empty service matches any sender; handleActivated checks the owner itself.
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(handleActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

// Drops any pending Response subscription and asks the portal to close the session without waiting
// for the answer.
PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    stopListening();
    closeSession();
}

// The token joins a running counter with eight zero-padded hex digits of a random 32-bit number.
// For example, counter 3 and value 0x1a2b give the suffix 3_00001a2b.
QString PortalGlobalShortcuts::nextToken() {
    return QStringLiteral("zeraz%1_%2")
        .arg(++m_tokens)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// The shortcut list is kept for the second step. Any earlier request and session are dropped
// before the new exchange starts.
void PortalGlobalShortcuts::bind(const QList<Shortcut>& shortcuts) {
    m_shortcuts = shortcuts;
    stopListening();
    closeSession();
    if (!m_bus.isConnected()) {
        fail(QStringLiteral("no session bus"));
        return;
    }
    m_stage = Stage::CreatingSession;
    request(QStringLiteral("CreateSession"), {},
            QVariantMap{{QStringLiteral("session_handle_token"), nextToken()}});
}

void PortalGlobalShortcuts::request(const QString& method, QVariantList arguments, QVariantMap options) {
    const QString token = nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    // The portal announces the request's path in advance (sender and token); listening
    // before the call means its Response cannot be missed.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    listenForResponse(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    arguments.append(options);
    call.setArguments(arguments);
    const Stage stage = m_stage;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, stage] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (!reply.isError()) {
            // The reply's sender becomes the only accepted source of Response and Activated
            // signals.
            m_portalOwner = reply.reply().service();
        }
        // The Response may have come first and moved on, or a newer bind() taken over.
        if (m_stage != stage) {
            return;
        }
        if (reply.isError()) {
            fail(reasonFor(reply.error()));
            return;
        }
        // Older portals may choose another path than the announced one.
        if (reply.value().path() != m_requestPath) {
            listenForResponse(reply.value().path());
        }
    });
}

// Only one Response subscription exists at a time; moving to a new path removes the old one first.
void PortalGlobalShortcuts::listenForResponse(const QString& requestPath) {
    stopListening();
    m_requestPath = requestPath;
    m_bus.connect(QString(), m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(handleResponse(uint, QVariantMap)));
}

void PortalGlobalShortcuts::stopListening() {
    if (!m_requestPath.isEmpty()) {
        m_bus.disconnect(QString(), m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(handleResponse(uint, QVariantMap)));
        m_requestPath.clear();
    }
}

// Close is sent without waiting, and the handle is forgotten either way.
void PortalGlobalShortcuts::closeSession() {
    if (!m_session.isEmpty()) {
        m_bus.asyncCall(
            QDBusMessage::createMethodCall(kService, m_session, kSessionInterface, QStringLiteral("Close")));
        m_session.clear();
    }
}

void PortalGlobalShortcuts::fail(const QString& reason) {
    stopListening();
    m_stage = Stage::Idle;
    Q_EMIT unavailable(reason);
}

void PortalGlobalShortcuts::handleResponse(uint response, const QVariantMap& results) {
    // The request's path holds an unguessable token; once the portal is known, only it may answer.
    if (!m_portalOwner.isEmpty() && message().service() != m_portalOwner) {
        return;
    }
    // Each request gets a single Response, so the subscription ends before the answer is acted on.
    stopListening();
    if (m_stage == Stage::CreatingSession) {
        // The handle is stored before the response code is checked. A refused session that still
        // names a handle is therefore closed later by closeSession.
        m_session = pathOf(results.value(QStringLiteral("session_handle")));
        if (response != 0 || m_session.isEmpty()) {
            fail(QStringLiteral("the desktop portal refused a shortcut session"));
            return;
        }
        PortalShortcutList shortcuts;
        for (const Shortcut& shortcut : std::as_const(m_shortcuts)) {
            shortcuts.append({shortcut.id,
                              {{QStringLiteral("description"), shortcut.description},
                               {QStringLiteral("preferred_trigger"), shortcut.preferredTrigger}}});
        }
        m_stage = Stage::Binding;
        // BindShortcuts takes the session path, the shortcut list and an empty parent-window
        // string, followed by the options map that request() appends.
        request(QStringLiteral("BindShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString()},
                {});
        return;
    }
    if (m_stage != Stage::Binding) {
        return;
    }
    if (response != 0) {
        fail(QStringLiteral("the shortcut was not bound (declined in the desktop's dialog)"));
        return;
    }
    QMap<QString, QString> triggers;
    // The result comes as a raw D-Bus argument. A missing or non-array value leaves triggers
    // empty, but bound() is still emitted.
    const QDBusArgument answer = results.value(QStringLiteral("shortcuts")).value<QDBusArgument>();
    if (answer.currentType() == QDBusArgument::ArrayType) {
        PortalShortcutList shortcuts;
        answer >> shortcuts;
        for (const PortalShortcut& shortcut : std::as_const(shortcuts)) {
            triggers.insert(shortcut.id,
                            shortcut.properties.value(QStringLiteral("trigger_description")).toString());
        }
    }
    m_stage = Stage::Idle;
    Q_EMIT bound(triggers);
}

void PortalGlobalShortcuts::handleActivated(const QDBusObjectPath& session, const QString& id,
                                            qulonglong /*timestamp*/, const QVariantMap& /*options*/) {
    // Requires a live session, a matching session path and the recorded portal owner as sender.
    // Activations from any other sender are dropped.
    if (!m_session.isEmpty() && session.path() == m_session && message().service() == m_portalOwner) {
        Q_EMIT activated(id);
    }
}
