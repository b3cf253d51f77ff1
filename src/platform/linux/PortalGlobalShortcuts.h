#pragma once

#include "platform/GlobalShortcuts.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

class QDBusPendingCallWatcher;

// Global shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts on
// the session bus), which KDE Plasma, Hyprland and others offer. Binding opens a session
// and asks the portal to bind the shortcuts in it; the portal answers through a request
// object's Response signal, and presses arrive as Activated signals for that session.
// Every call is asynchronous: nothing here waits for the bus. The portal may be started
// by the bus on the first call, so its signals are matched by path and checked against
// the sender of its replies rather than subscribed by name.
class PortalGlobalShortcuts final : public GlobalShortcuts, protected QDBusContext {
    Q_OBJECT
public:
    explicit PortalGlobalShortcuts(const QDBusConnection& bus, QObject* parent = nullptr);
    ~PortalGlobalShortcuts() override;

    void bind(const QList<Shortcut>& shortcuts) override;

private Q_SLOTS:
    void handleResponse(uint response, const QVariantMap& results);
    void handleActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                         const QVariantMap& options);

private:
    enum class Stage { Idle, CreatingSession, Binding };

    // Calls `method` on the portal with a fresh request token and waits (asynchronously)
    // for that request's Response.
    void request(const QString& method, QVariantList arguments, QVariantMap options);
    void listenForResponse(const QString& requestPath);
    void stopListening();
    void closeSession();
    void fail(const QString& reason);
    QString nextToken();

    QDBusConnection m_bus;
    Stage m_stage = Stage::Idle;
    QList<Shortcut> m_shortcuts;
    QString m_session;
    // The portal's unique name on the bus, learnt from its replies: signals from anyone
    // else are not the portal's.
    QString m_portalOwner;
    QString m_requestPath;
    quint32 m_tokens = 0;
};
