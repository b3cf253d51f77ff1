#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// Plays the desktop's tray on a session bus: owns "org.kde.StatusNotifierWatcher" with a host
// registered, so that a Qt program started on that bus shows its tray icon through
// StatusNotifierItem and exports the icon's menu over com.canonical.dbusmenu. The menu is read
// back as the tray would show it.
class StatusNotifierWatcherStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    explicit StatusNotifierWatcherStandIn(const QString& busAddress)
        : m_bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("tray-stand-in"))) {
        m_registered =
            m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                     QDBusConnection::ExportAllSignals) &&
            m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    ~StatusNotifierWatcherStandIn() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("tray-stand-in"));
    }

    bool registered() const { return m_registered; }
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

    // The labels of the first registered item's menu, top to bottom (empty while none).
    QStringList menuLabels() const {
        if (m_items.isEmpty()) {
            return {};
        }
        QDBusMessage call = QDBusMessage::createMethodCall(m_items.first(), QStringLiteral("/MenuBar"),
                                                           QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("GetLayout"));
        call << 0 << -1 << QStringList();
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        QStringList labels;
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2) {
            collectLabels(qvariant_cast<QDBusArgument>(reply.arguments().at(1)), labels);
        }
        return labels;
    }

    // The title of the first registered item's tool tip (empty while none).
    QString toolTipTitle() const {
        if (m_items.isEmpty()) {
            return {};
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            m_items.first(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return {};
        }
        // (icon name, icon pixmaps, title, text)
        const QDBusArgument toolTip =
            qvariant_cast<QDBusArgument>(qvariant_cast<QDBusVariant>(reply.arguments().first()).variant());
        QString iconName;
        QString title;
        toolTip.beginStructure();
        toolTip >> iconName;
        toolTip.beginArray();
        while (!toolTip.atEnd()) {
            int width = 0;
            int height = 0;
            QByteArray pixels;
            toolTip.beginStructure();
            toolTip >> width >> height >> pixels;
            toolTip.endStructure();
        }
        toolTip.endArray();
        toolTip >> title;
        return title;
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service) {
        if (!m_items.contains(service)) {
            m_items.append(service);
        }
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    // A layout node is (id, properties, children as variants of nodes).
    static void collectLabels(const QDBusArgument& node, QStringList& labels) {
        int id = 0;
        QVariantMap properties;
        node.beginStructure();
        node >> id >> properties;
        if (properties.contains(QStringLiteral("label"))) {
            labels.append(properties.value(QStringLiteral("label")).toString());
        }
        node.beginArray();
        while (!node.atEnd()) {
            QDBusVariant child;
            node >> child;
            collectLabels(qvariant_cast<QDBusArgument>(child.variant()), labels);
        }
        node.endArray();
        node.endStructure();
    }

    QDBusConnection m_bus;
    bool m_registered = false;
    QStringList m_items;
};
