#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// A CouchDB-protocol server for tests: our own in-memory pouchdb-server (from
// $ZERAZ_POUCHDB_SERVER or the build's tools folder), started in a temporary folder on a free
// loopback port with an admin account, and stopped by its PID. Without the program, the test
// session's server ($ZERAZ_TEST_POUCHDB_URL) is used without credentials.
class PouchdbServer final {
public:
    PouchdbServer();
    ~PouchdbServer();
    PouchdbServer(const PouchdbServer&) = delete;
    PouchdbServer& operator=(const PouchdbServer&) = delete;

    bool isRunning() const { return m_url.isValid(); }
    const QString& error() const { return m_error; }
    QUrl url() const { return m_url; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    struct Reply {
        int status = 0;
        QByteArray body;
        QJsonObject json() const;
    };
    // A plain request as another client would make it (with the admin's credentials).
    Reply request(const QByteArray& verb, const QString& path, const QByteArray& body = QByteArray()) const;

private:
    bool start(const QString& program);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QUrl m_url;
    QString m_user;
    QString m_password;
    QString m_error;
};
