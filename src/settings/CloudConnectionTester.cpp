/*
 * Checks a CouchDB-style server address and then probes the server in two GET requests. test
 * validates the address, stores the normalized server, user and password, and requests the server
 * root. rootAnswered checks for a "Welcome" greeting and then requests the cloud database.
 * databaseAnswered turns the outcome into a message. Every path ends in finish, which hands a
 * Result to the completion once and forgets the password. Only one test runs at a time: m_reply
 * tracks the outstanding request, and a new test aborts it.
 */
#include "settings/CloudConnectionTester.h"

#include "settings/CloudAccount.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Applied per request, so a full test can take up to twice this long.
constexpr int requestTimeoutMs = 10000;

QString hostAndPort(const QUrl& url) {
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return url.host() + QLatin1Char(':') + QString::number(port);
}

QUrl normalized(const QString& serverUrl) {
    QUrl url(serverUrl.trimmed(), QUrl::StrictMode);
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path);
    return url;
}

} // namespace

CloudConnectionTester::CloudConnectionTester(QObject* parent) : QObject(parent) {}

bool CloudConnectionTester::isLoopback(const QUrl& url) {
    const QString host = url.host();
    // Only the name "localhost" or a literal loopback IP counts as loopback; other names that
    // resolve to this computer do not.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The checks run in order, and the first one that fails gives the message. No value means the
// address may be used.
std::optional<QString> CloudConnectionTester::problemWithServerUrl(const QString& serverUrl) {
    if (serverUrl.trimmed().isEmpty()) {
        return QStringLiteral("enter the address of your CouchDB server, e.g. https://couch.example.org");
    }
    const QUrl url = normalized(serverUrl);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return QStringLiteral("the server address must look like https://couch.example.org");
    }
    if (!url.userInfo().isEmpty()) {
        return QStringLiteral("put the user name and password in their own fields, not in the address");
    }
    if (url.scheme() == QLatin1String("http") && !isLoopback(url)) {
        return QStringLiteral(
            "use https:// for this server: zeraz sends your password only over an encrypted "
            "connection (plain http:// is allowed for this computer only)");
    }
    return std::nullopt;
}

void CloudConnectionTester::test(const QString& serverUrl, const QString& user, const QString& password,
                                 Completion completion) {
    // Disconnecting before aborting keeps the old reply's finished handler from running, so the
    // old test neither clears m_reply nor calls the new completion.
    if (m_reply != nullptr) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_completion = std::move(completion);
    if (const auto problem = problemWithServerUrl(serverUrl)) {
        const QString message = *problem;
        // Queued, so the completion is never called from inside test itself.
        QMetaObject::invokeMethod(
            this, [this, message] { finish(false, message); }, Qt::QueuedConnection);
        return;
    }
    m_server = normalized(serverUrl);
    m_user = user.trimmed();
    m_password = password;
    get(m_server, [this](QNetworkReply* reply) { rootAnswered(reply); });
}

void CloudConnectionTester::get(const QUrl& url, std::function<void(QNetworkReply*)> handler) {
    QNetworkRequest request(url);
    request.setTransferTimeout(requestTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    // Sent with every request: some servers answer 401 without asking for credentials.
    if (!m_user.isEmpty()) {
        // Basic authentication: "Basic " followed by the Base64 of "user:password" in UTF-8. It is
        // sent only when a user name is set.
        request.setRawHeader("Authorization",
                             "Basic " + (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64());
    }
    m_reply = m_network.get(request);
    QNetworkReply* reply = m_reply;
    // The reply is deleted later, not at once, because the handler still reads it. m_reply is
    // cleared only if no newer request has replaced it.
    connect(reply, &QNetworkReply::finished, this, [this, reply, handler = std::move(handler)] {
        reply->deleteLater();
        if (m_reply == reply) {
            m_reply = nullptr;
        }
        handler(reply);
    });
}

void CloudConnectionTester::rootAnswered(QNetworkReply* reply) {
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer arrived (refused, not found, timed out), so the network error
    // describes the failure.
    if (status == 0) {
        finish(false, networkProblem(reply));
        return;
    }
    if (status != 200) {
        finish(false, httpProblem(reply, body));
        return;
    }
    // CouchDB greets with {"couchdb": "Welcome", ...}; compatible servers use their own name
    // and their own punctuation.
    const QJsonObject greeting = QJsonDocument::fromJson(body).object();
    bool welcomes = false;
    // Any string value starting with "Welcome" passes, whatever its key.
    for (auto it = greeting.begin(); it != greeting.end(); ++it) {
        welcomes = welcomes || it.value().toString().startsWith(QLatin1String("Welcome"));
    }
    if (!welcomes) {
        finish(false, QStringLiteral("%1 answered, but it is not a CouchDB server").arg(m_server.host()));
        return;
    }
    QUrl database = m_server;
    database.setPath(m_server.path() + QLatin1Char('/') + CloudAccount::databaseName);
    get(database, [this](QNetworkReply* databaseReply) { databaseAnswered(databaseReply); });
}

void CloudConnectionTester::databaseAnswered(QNetworkReply* reply) {
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString who = m_user.isEmpty() ? QString() : QStringLiteral(" as ") + m_user;
    if (status == 200) {
        finish(true, QStringLiteral("connection works: signed in to %1%2, the cloud database is ready")
                         .arg(m_server.host(), who));
    } else if (status == 404) {
        finish(true, QStringLiteral("connection works: signed in to %1%2; the cloud database will be created "
                                    "at the first sync")
                         .arg(m_server.host(), who));
    } else if (status == 0) {
        finish(false, networkProblem(reply));
    } else {
        finish(false, httpProblem(reply, body));
    }
}

QString CloudConnectionTester::networkProblem(QNetworkReply* reply) {
    const QUrl url = reply->url();
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("cannot connect: %1 refused the connection (is the server running?)")
            .arg(hostAndPort(url));
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("cannot connect: the server %1 was not found").arg(url.host());
    // Both errors give the same "did not answer in time" message.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("cannot connect: %1 did not answer in time").arg(hostAndPort(url));
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("cannot connect securely to %1: %2").arg(url.host(), reply->errorString());
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("cannot connect: %1 closed the connection").arg(hostAndPort(url));
    default:
        return QStringLiteral("cannot connect to %1: %2").arg(hostAndPort(url), reply->errorString());
    }
}

QString CloudConnectionTester::httpProblem(QNetworkReply* reply, const QByteArray& body) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 401) {
        return QStringLiteral("the server refused the user name or password");
    }
    if (status == 403) {
        return QStringLiteral("the server does not let this account use the cloud database");
    }
    // The reason phrase may be empty, and trimming then removes the trailing space. A JSON
    // "reason" from the body is appended, cut to 200 characters.
    QString message = QStringLiteral("the server answered %1 %2")
                          .arg(status)
                          .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    const QString reason = QJsonDocument::fromJson(body).object().value(QLatin1String("reason")).toString();
    if (!reason.isEmpty()) {
        message += QStringLiteral(": ") + reason.left(200);
    }
    return message.trimmed();
}

void CloudConnectionTester::finish(bool ok, const QString& message) {
    m_password.clear();
    // The completion is moved out and the member set to null explicitly, so a second finish calls
    // nothing and the completion may start a new test.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion) {
        completion(Result{ok, message});
    }
}
