/*
 * Provides a CouchDB-protocol server for the sync tests. It either launches a pouchdb-server
 * program as a child process or falls back to a URL given in the environment. The constructor
 * picks the program, and start() launches it on a loopback port, polls it until it answers and
 * then creates an admin account. request() sends blocking HTTP calls that tests use as another
 * client. start() and request() share the URL, user and password fields: request() adds Basic
 * credentials whenever the user is set. An empty URL means no server is available, and error()
 * says why.
 */
#include "PouchdbServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

namespace {
// Gets an unused loopback port by binding port 0 and reading the port that was assigned. The
// listener closes when the function returns, so the child process can bind that port next. Returns
// 0 when nothing could be bound.
int freePort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return server.serverPort();
}
} // namespace

QJsonObject PouchdbServer::Reply::json() const {
    return QJsonDocument::fromJson(body).object();
}

PouchdbServer::PouchdbServer() {
    // The environment variable comes first. Only when it is empty is the build's tools folder
    // tried, and only if the file there is executable.
    QString program = qEnvironmentVariable("ZERAZ_POUCHDB_SERVER");
    if (program.isEmpty()) {
        const QString built = qEnvironmentVariable("ZERAZ_SOURCE_DIR") +
                              QStringLiteral("/build/tools/node_modules/.bin/pouchdb-server");
        if (QFileInfo(built).isExecutable()) {
            program = built;
        }
    }
    // A child that started and answered wins. When start() fails it leaves m_error set, and the
    // shared URL is tried next.
    if (!program.isEmpty() && start(program)) {
        return;
    }
    const QString shared = qEnvironmentVariable("ZERAZ_TEST_POUCHDB_URL");
    if (!shared.isEmpty()) {
        m_url = QUrl(shared);
        // Clears any error left by a failed start(), because the shared server makes the object
        // usable. No user is set, so requests to this server carry no Authorization header.
        m_error.clear();
        return;
    }
    // Keeps the more specific error from start() when there is one.
    if (m_error.isEmpty()) {
        m_error = QStringLiteral("no pouchdb-server: set ZERAZ_POUCHDB_SERVER or ZERAZ_TEST_POUCHDB_URL");
    }
}

bool PouchdbServer::start(const QString& program) {
    const int port = freePort();
    m_process = std::make_unique<QProcess>();
    m_process->setWorkingDirectory(m_dir.path()); // it writes config.json and log.txt there
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // The channels are merged, so output and errors go to one file in the temporary folder.
    m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("server.out")));
    m_process->start(program, {QStringLiteral("--in-memory"), QStringLiteral("--host"),
                               QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port)});
    // waitForStarted only shows that the process launched, not that it listens; the loop below
    // checks readiness.
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("pouchdb-server did not start");
        return false;
    }
    const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(port));
    QElapsedTimer timer;
    timer.start();
    // m_url is set before polling because request() builds every URL from it.
    m_url = url;
    // Polls GET / every 100 ms for up to 60 seconds, and a 200 means the server is serving.
    while (timer.elapsed() < 60000) {
        if (request("GET", QStringLiteral("/")).status == 200) {
            // An admin, so that every request must carry the right credentials.
            m_user = QStringLiteral("zeraz-admin");
            m_password = QStringLiteral("test-password");
            // The admin does not exist yet, so the PUT that creates it must go without
            // credentials. Clearing m_user makes request() leave out the header, and the name is
            // restored afterwards so every later request authenticates. The password is sent as a
            // JSON string, hence the quotes.
            const QString user = m_user;
            m_user.clear();
            const Reply admin =
                request("PUT", QStringLiteral("/_config/admins/") + user, "\"test-password\"");
            m_user = user;
            if (admin.status != 200) {
                m_error = QStringLiteral("could not create the admin");
                // An empty URL keeps isRunning() false.
                m_url = QUrl();
                return false;
            }
            return true;
        }
        // A child that has exited ends the wait early instead of polling for the full minute.
        if (m_process->state() != QProcess::Running) {
            break;
        }
        // This sleep blocks the thread; each request() above runs its own event loop.
        QThread::msleep(100);
    }
    m_url = QUrl();
    m_error = QStringLiteral("pouchdb-server did not answer");
    return false;
}

PouchdbServer::~PouchdbServer() {
    // The body waits up to 5 seconds for the killed child to finish. This runs before the members,
    // including the temporary folder the child works in, are destroyed.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill(); // our own child, by its PID
        m_process->waitForFinished(5000);
    }
}

// Sends one request synchronously, using a fresh network manager and a local event loop that runs
// until the reply finishes. This lets test code call it without a running event loop. The status
// is 0 when no HTTP response arrived, as with a refused connection or the 10-second transfer
// timeout.
PouchdbServer::Reply PouchdbServer::request(const QByteArray& verb, const QString& path,
                                            const QByteArray& body) const {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(m_url.toString() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    if (!m_user.isEmpty()) {
        // Basic credentials are the Base64 of "user:password" in UTF-8.
        request.setRawHeader("Authorization",
                             "Basic " + (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64());
    }
    request.setTransferTimeout(10000);
    QNetworkReply* reply = network.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    reply->deleteLater();
    return result;
}
