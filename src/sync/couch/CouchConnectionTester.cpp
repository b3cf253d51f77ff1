/*
 * Checks an address, user name and password the user typed, without storing them. The address is
 * validated locally first. The tester then asks the server root for a greeting, then asks for the
 * zone's database, and reports a single Result with a message. Each test and each finish
 * increments m_generation. Answers and queued failures carry the generation they were issued under
 * and are dropped unless it still matches, so a newer test silences an older one. finish hands the
 * database to deleteLater and calls the completion at most once.
 */
#include "sync/couch/CouchConnectionTester.h"

#include "sync/VLCloudKit.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {

QString hostAndPort(const QUrl& url) {
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return url.host() + QLatin1Char(':') + QString::number(port);
}

} // namespace

CouchConnectionTester::CouchConnectionTester(QObject* parent) : QObject(parent) {}

CouchConnectionTester::~CouchConnectionTester() = default;

QUrl CouchConnectionTester::normalizedServerUrl(const QString& serverUrl) {
    QUrl url(serverUrl.trimmed(), QUrl::StrictMode);
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path);
    return url;
}

bool CouchConnectionTester::isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<QString> CouchConnectionTester::serverUrlProblem(const QString& serverUrl) {
    // The checks run in order and the first failure's message is returned.
    if (serverUrl.trimmed().isEmpty()) {
        return QStringLiteral("enter the address of your CouchDB server, e.g. https://couch.example.org");
    }
    const QUrl url = normalizedServerUrl(serverUrl);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return QStringLiteral("the server address must look like https://couch.example.org");
    }
    // Credentials written into the address are refused, so they come only from their own fields.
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

std::optional<QString> CouchConnectionTester::problemWithServerUrl(const QString& serverUrl) const {
    return serverUrlProblem(serverUrl);
}

void CouchConnectionTester::test(const QString& serverUrl, const QString& user, const QString& password,
                                 Completion completion) {
    // The running test's requests are cancelled; their answers are not for this test.
    const quint64 generation = ++m_generation;
    m_database.reset();
    m_completion = std::move(completion);
    if (const auto problem = serverUrlProblem(serverUrl)) {
        const QString message = *problem;
        // The failure is queued so that the completion never runs inside test(); if another test
        // starts first, the generation check drops it.
        QMetaObject::invokeMethod(
            this,
            [this, generation, message] {
                if (generation == m_generation) {
                    finish(false, message);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    m_server = normalizedServerUrl(serverUrl);
    m_user = user.trimmed();
    m_database = std::make_unique<CouchDatabase>(CouchAccount{m_server, m_user, password, QString()});
    m_database->setTimeoutMs(requestTimeoutMs);
    // The answers of a database this tester let go may come after the tester is gone.
    const QPointer<CouchConnectionTester> self(this);
    m_database->get(m_server, CouchDatabase::smallAnswerLimit,
                    [self, generation](const CouchDatabase::Answer& answer) {
                        if (self && generation == self->m_generation) {
                            self->rootAnswered(answer);
                        }
                    });
}

void CouchConnectionTester::rootAnswered(const CouchDatabase::Answer& answer) {
    // Status 0 means no HTTP answer arrived. An oversized answer still goes on, and the greeting
    // check below turns it into "not a CouchDB server".
    if (answer.status == 0 && !answer.tooLarge) {
        finish(false, networkProblem(answer));
        return;
    }
    if (answer.status != 200 && !answer.tooLarge) {
        finish(false, httpProblem(answer));
        return;
    }
    // CouchDB greets with {"couchdb": "Welcome", ...}; compatible servers use their own name
    // and their own punctuation. A greeting never fills the answer limit.
    const QJsonObject greeting = QJsonDocument::fromJson(answer.body).object();
    bool welcomes = false;
    // Any string value that starts with "Welcome" counts, whatever its key, so {"couchdb":
    // "Welcome"} passes.
    for (auto it = greeting.begin(); it != greeting.end(); ++it) {
        welcomes = welcomes || it.value().toString().startsWith(QLatin1String("Welcome"));
    }
    if (answer.tooLarge || !welcomes) {
        finish(false, QStringLiteral("%1 answered, but it is not a CouchDB server").arg(m_server.host()));
        return;
    }
    QUrl database = m_server;
    // The database path is the server path, a slash, then the zone's database name, for example
    // "/couch/" followed by the name.
    database.setPath(m_server.path() + QLatin1Char('/') +
                     m_database->databaseName(VLCloudKit::applicationZoneName));
    // The same test goes on, so its generation is reused rather than incremented.
    const quint64 generation = m_generation;
    const QPointer<CouchConnectionTester> self(this);
    m_database->get(database, CouchDatabase::smallAnswerLimit,
                    [self, generation](const CouchDatabase::Answer& next) {
                        if (self && generation == self->m_generation) {
                            self->databaseAnswered(next);
                        }
                    });
}

void CouchConnectionTester::databaseAnswered(const CouchDatabase::Answer& answer) {
    const QString who = m_user.isEmpty() ? QString() : QStringLiteral(" as ") + m_user;
    // Both 200 and 404 mean the server accepted the credentials, so both succeed; only the message
    // differs.
    if (answer.status == 200 || (answer.status == 0 && answer.tooLarge)) {
        // A database's description is small; one past the limit still says the database is there.
        finish(true, QStringLiteral("connection works: signed in to %1%2, the cloud database is ready")
                         .arg(m_server.host(), who));
    } else if (answer.status == 404) {
        finish(true, QStringLiteral("connection works: signed in to %1%2; the cloud database will be created "
                                    "at the first sync")
                         .arg(m_server.host(), who));
    } else if (answer.status == 0) {
        finish(false, networkProblem(answer));
    } else {
        finish(false, httpProblem(answer));
    }
}

QString CouchConnectionTester::networkProblem(const CouchDatabase::Answer& answer) {
    const QUrl& url = answer.url;
    // A timeout is checked before the error code and gives the same message as the timeout and
    // cancel codes.
    if (answer.timedOut) {
        return QStringLiteral("cannot connect: %1 did not answer in time").arg(hostAndPort(url));
    }
    switch (answer.networkError) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("cannot connect: %1 refused the connection (is the server running?)")
            .arg(hostAndPort(url));
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("cannot connect: the server %1 was not found").arg(url.host());
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("cannot connect: %1 did not answer in time").arg(hostAndPort(url));
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("cannot connect securely to %1: %2").arg(url.host(), answer.errorString);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("cannot connect: %1 closed the connection").arg(hostAndPort(url));
    default:
        return QStringLiteral("cannot connect to %1: %2").arg(hostAndPort(url), answer.errorString);
    }
}

QString CouchConnectionTester::httpProblem(const CouchDatabase::Answer& answer) {
    const int status = answer.status;
    if (status == 401) {
        return QStringLiteral("the server refused the user name or password");
    }
    if (status == 403) {
        return QStringLiteral("the server does not let this account use the cloud database");
    }
    // Redirects are reported rather than followed.
    if (status >= 300 && status < 400) {
        // Followed, a redirect could carry the password to another server.
        return QStringLiteral("the server sends this address elsewhere (HTTP %1): enter the address of the "
                              "CouchDB server itself")
            .arg(status);
    }
    // For example, a 500 answer with a "reason" in its body gives "the server answered 500" plus
    // the reason phrase, then ": " and the reason cut to 200 characters. The trim removes the
    // trailing space that an empty reason phrase leaves.
    QString message = QStringLiteral("the server answered %1 %2").arg(status).arg(answer.reasonPhrase);
    const QString reason =
        QJsonDocument::fromJson(answer.body).object().value(QLatin1String("reason")).toString();
    if (!reason.isEmpty()) {
        message += QStringLiteral(": ") + reason.left(200);
    }
    return message.trimmed();
}

void CouchConnectionTester::finish(bool ok, const QString& message) {
    // Incremented first, so any answer still on its way for this test is ignored.
    ++m_generation;
    // Not from inside the database's own answer: it goes later.
    if (m_database) {
        // The database is not destroyed inside its own answer callback, which is where finish is
        // usually called from.
        m_database.release()->deleteLater();
    }
    // The completion is taken out before it is called, so a second finish finds nothing, and a
    // completion that starts a new test sets a fresh one.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion) {
        completion(Result{ok, message});
    }
}
