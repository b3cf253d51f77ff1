#pragma once

#include "platform/CloudDatabase.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// Where the user's cloud lives: a CouchDB server, the user's name and password there, and an
// optional prefix for the database names (a zone "VLCloudKit" is the database
// "<prefix>vlcloudkit").
struct CouchAccount {
    QUrl serverURL;
    QString user;
    QString password;
    QString databasePrefix;
};

// The private cloud database on a CouchDB server (CouchDB 3 or compatible). A zone is a
// database, a record a document, its change tag the document's `_rev`, and the server change
// token the database's update sequence, kept as the raw JSON value the server sent.
// One QNetworkAccessManager serves every request over kept-alive connections; every request
// carries the credentials, is bounded in time and in answer size, and any answer that is not
// what CouchDB sends fails the operation.
class CouchDatabase final : public QObject, public CloudDatabase {
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 30000;
    static constexpr qint64 smallAnswerLimit = 64 * 1024;
    static constexpr qint64 documentAnswerLimit = 16 * 1024 * 1024;
    static constexpr qint64 changesAnswerLimit = 64 * 1024 * 1024;

    explicit CouchDatabase(CouchAccount account);
    ~CouchDatabase() override;

    // Why the account cannot be used (no server, a server address that is not http(s), a
    // password that would travel unencrypted, a database prefix CouchDB refuses), or nothing.
    static std::optional<QString> unusableReason(const CouchAccount& account);
    QString databaseName(const QString& zoneName) const;

    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }
    void setChangesPageSize(int size) { m_pageSize = size; }

    void saveZone(const CloudRecordZone& zone, ZoneCompletion completion) override;
    void fetchRecord(const CloudRecordID& recordID, RecordCompletion completion) override;
    void saveRecord(const CloudRecord& record, RecordCompletion completion) override;
    void deleteRecord(const CloudRecordID& recordID, DeleteCompletion completion) override;
    void fetchZoneChanges(const CloudRecordZoneID& zoneID,
                          const std::optional<CloudServerChangeToken>& previousToken,
                          ZoneChangesHandlers handlers) override;
    void setLogger(Logger logger) override { m_logger = std::move(logger); }
    QString description() const override;

    // What the server answered to a plain GET.
    struct Answer {
        QUrl url;
        // 0 when no HTTP answer came (see the fields below).
        int status = 0;
        QString reasonPhrase;
        QByteArray body;
        QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
        QString errorString;
        bool timedOut = false;
        bool tooLarge = false;
    };
    // GETs `url` with the account's credentials, through the guards every request here has:
    // redirects are not followed, the answer is bounded in time and in size. The handler runs
    // once (with an empty answer when this database goes first). For the settings screen's
    // connection test.
    void get(const QUrl& url, qint64 answerLimit, std::function<void(const Answer&)> handler);

private:
    struct Response {
        int status = 0;
        QByteArray body;
        std::optional<CloudError> transportError;
        // How the request ended, for get().
        Answer answer;
    };
    using ResponseHandler = std::function<void(const Response&)>;
    struct Pending;

    QUrl databaseURL(const QString& zoneName, const QString& suffix = QString(),
                     const QString& query = QString()) const;
    QUrl documentURL(const CloudRecordID& recordID, const QString& query = QString()) const;
    void send(const QByteArray& verb, const QUrl& url, const QByteArray& body, qint64 answerLimit,
              ResponseHandler handler);
    void finish(QNetworkReply* reply);
    void fetchChangesPage(const CloudRecordZoneID& zoneID, const std::optional<CloudServerChangeToken>& since,
                          const ZoneChangesHandlers& handlers);
    void deleteRevision(const CloudRecordID& recordID, const QString& revision, DeleteCompletion completion);
    void log(const QString& message) const;

    CouchAccount m_account;
    QByteArray m_authorization;
    QNetworkAccessManager m_network;
    QHash<QNetworkReply*, std::shared_ptr<Pending>> m_pending;
    int m_timeoutMs = defaultTimeoutMs;
    int m_pageSize = 200;
    Logger m_logger;
};
