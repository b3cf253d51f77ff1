#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <optional>

// A tiny HTTP server on 127.0.0.1 for tests of a misbehaving peer. Each request goes to the
// script; an answer from it is sent as is, no answer forwards the request to `upstream`
// (a proxy in front of a real server), and `silent` leaves the request unanswered.
class ScriptedHttpServer final : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray authorization;
        QByteArray body;
    };
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        bool silent = false;
        // Sent as the Location header when not empty (redirects).
        QByteArray location = {};
    };
    using Script = std::function<std::optional<Answer>(const Request&)>;

    explicit ScriptedHttpServer(QUrl upstream = QUrl());

    QUrl url() const;
    void setScript(Script script) { m_script = std::move(script); }
    const QList<Request>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body,
                const QByteArray& location = QByteArray());

    QTcpServer m_server;
    QUrl m_upstream;
    QNetworkAccessManager m_network;
    Script m_script;
    QList<Request> m_requests;
};
