#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include <QNetworkReply>

// Checks a cloud account the way the sync client will use it: the server root must
// answer as a CouchDB server, then the account's database is asked for, both with the
// account's credentials. The outcome is a sentence for the user.
class CloudConnectionTester final : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        QString message;
    };
    using Completion = std::function<void(const Result&)>;

    explicit CloudConnectionTester(QObject* parent = nullptr);

    // Starts a test; `completion` runs once, on the main thread. Starting another test
    // abandons the running one (its completion is not called).
    void test(const QString& serverUrl, const QString& user, const QString& password, Completion completion);
    bool isTesting() const { return m_reply != nullptr; }

    // The server address as the client will use it, or the reason it cannot be used.
    // Credentials travel only over https, except to this computer.
    static std::optional<QString> problemWithServerUrl(const QString& serverUrl);
    static bool isLoopback(const QUrl& url);

private:
    void get(const QUrl& url, std::function<void(QNetworkReply*)> handler);
    void rootAnswered(QNetworkReply* reply);
    void databaseAnswered(QNetworkReply* reply);
    void finish(bool ok, const QString& message);
    static QString networkProblem(QNetworkReply* reply);
    static QString httpProblem(QNetworkReply* reply, const QByteArray& body);

    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QUrl m_server;
    QString m_user;
    QString m_password;
    Completion m_completion;
};
