/*
 * Runs a minimal HTTP/1.1 server on a loopback port for tests. Each connection's bytes are
 * collected until a whole request is present, and the request is then recorded. The test's script
 * may answer it, leave it unanswered, or return nothing, in which case the request is forwarded to
 * the upstream URL and the reply is relayed back. Each answer closes its connection.
 */
#include "ScriptedHttpServer.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>

ScriptedHttpServer::ScriptedHttpServer(QUrl upstream) : m_upstream(std::move(upstream)) {
    // Port 0 lets the system choose the port, and url() reads the port actually bound.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // Each readyRead re-enters serve(), which resumes from the partial request stored on
            // the socket.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            // A socket deletes itself once disconnected, which is why the forwarding callback
            // guards it with a QPointer.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl ScriptedHttpServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void ScriptedHttpServer::serve(QTcpSocket* socket) {
    // Partial data is kept between readyRead calls as a dynamic property on the socket, so no
    // per-connection map is needed.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    // Splitting on '\n' leaves '\r' at each line end, and trimmed() below removes it.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    // Without a Content-Length header the body is taken as empty.
    qsizetype length = 0;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            length = value.toLongLong();
        } else if (name == "authorization") {
            request.authorization = value;
        }
    }
    // Example: if the blank line starts at 100 and Content-Length is 20, the body spans bytes 104
    // to 123, so 124 bytes are needed. With fewer, the buffer is stored and the server waits for
    // more.
    if (buffer.size() < headerEnd + 4 + length) {
        socket->setProperty("buffer", buffer);
        return;
    }
    request.body = buffer.mid(headerEnd + 4, length);
    // The buffer is reset once a request is complete, so the socket starts clean.
    socket->setProperty("buffer", QByteArray());
    m_requests.append(request);

    // No script, or nullopt from the script, means the request is forwarded.
    std::optional<Answer> scripted = m_script ? m_script(request) : std::nullopt;
    if (scripted) {
        if (!scripted->silent) {
            answer(socket, scripted->status, scripted->contentType, scripted->body, scripted->location);
        }
        return;
    }
    // The raw request path, including any query string, is appended to the upstream URL.
    QNetworkRequest forward(QUrl(m_upstream.toString() + QString::fromLatin1(request.path)));
    forward.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!request.authorization.isEmpty()) {
        forward.setRawHeader("Authorization", request.authorization);
    }
    QNetworkReply* reply = m_network.sendCustomRequest(forward, request.method, request.body);
    // The client may disconnect before upstream answers. The QPointer is then null and the reply
    // is dropped.
    QPointer<QTcpSocket> target(socket);
    connect(reply, &QNetworkReply::finished, this, [this, reply, target] {
        reply->deleteLater();
        if (target) {
            // Upstream's status is passed on, but the content type is always sent as JSON.
            answer(target, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                   "application/json", reply->readAll());
        }
    });
}

void ScriptedHttpServer::answer(QTcpSocket* socket, int status, const QByteArray& contentType,
                                const QByteArray& body, const QByteArray& location) {
    // The Location line is inserted between existing header lines, so its leading CRLF keeps the
    // separators right. The reason phrase is always X.
    const QByteArray locationHeader = location.isEmpty() ? QByteArray() : "\r\nLocation: " + location;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + contentType +
                          locationHeader + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body;
    socket->write(response);
    // Connection: close together with disconnectFromHost ends the exchange once the bytes are
    // written, so clients cannot reuse the connection.
    socket->disconnectFromHost();
}
