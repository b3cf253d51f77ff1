#pragma once

#include "sync/CloudConnectionTester.h"
#include "sync/couch/CouchDatabase.h"

#include <QObject>
#include <QUrl>

#include <memory>

// Tests a CouchDB account through the same client as sync (CouchDatabase): the server root
// must greet as CouchDB, then the account's database is asked for. The requests carry the
// credentials and so have sync's guards: no redirect is followed, answers are bounded in time
// and in size.
class CouchConnectionTester final : public QObject, public CloudConnectionTester {
    Q_OBJECT
public:
    static constexpr int requestTimeoutMs = 10000;

    explicit CouchConnectionTester(QObject* parent = nullptr);
    ~CouchConnectionTester() override;

    void test(const QString& serverUrl, const QString& user, const QString& password,
              Completion completion) override;
    bool isTesting() const override { return m_database != nullptr; }
    std::optional<QString> problemWithServerUrl(const QString& serverUrl) const override;

    // The server address as the client will use it (trimmed, no trailing slash).
    static QUrl normalizedServerUrl(const QString& serverUrl);
    // Why the address cannot be used, or nothing. Credentials travel only over https, except
    // to this computer.
    static std::optional<QString> serverUrlProblem(const QString& serverUrl);
    static bool isLoopback(const QUrl& url);

private:
    void rootAnswered(const CouchDatabase::Answer& answer);
    void databaseAnswered(const CouchDatabase::Answer& answer);
    void finish(bool ok, const QString& message);
    static QString networkProblem(const CouchDatabase::Answer& answer);
    static QString httpProblem(const CouchDatabase::Answer& answer);

    std::unique_ptr<CouchDatabase> m_database;
    // Tells the answers of an abandoned test from those of the current one.
    quint64 m_generation = 0;
    QUrl m_server;
    QString m_user;
    Completion m_completion;
};
