/*
 * Implements the cloud database on a CouchDB server over HTTP. Each operation builds a URL from
 * the account's server, database prefix and zone, and hands it to send(). send() attaches the
 * credentials, a timer and a size watch, and records the request in m_pending. finish() turns the
 * ended reply into a Response and calls that request's handler exactly once; the handler then
 * reads the status and JSON body. Deleting a record takes two requests: one to look up the
 * revision, then one to delete it. Zone changes are fetched page by page, and each page's answer
 * starts the request for the next.
 */
#include "sync/couch/CouchDatabase.h"

#include "sync/couch/CouchRecordCoder.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

// Per-request state, shared through a shared_ptr by the timeout lambda, the progress lambda and
// m_pending, so the flags set by an abort can still be read in finish().
struct CouchDatabase::Pending {
    ResponseHandler handler;
    // Largest answer accepted in bytes, checked against both the announced and the received size.
    qint64 answerLimit = 0;
    bool timedOut = false;
    bool oversize = false;
};

namespace {

// Wraps an answer that is not what CouchDB sends as BadResponse, so callers can tell it apart from
// HTTP refusals and network failures.
CloudError badResponse(const QString& what) {
    return CloudError{CloudError::Code::BadResponse,
                      QStringLiteral("Unexpected answer from the server: ") + what};
}

// Returns nothing both for text that is not JSON and for JSON whose top level is an array or
// scalar, since every CouchDB answer used here is an object.
std::optional<QJsonObject> parseObject(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

// A CouchDB error answer says what went wrong in "error" and "reason"; anything else (an HTML
// page from a proxy) is reported by its status alone.
CloudError httpError(int status, const QByteArray& body) {
    // Statuses not listed below, such as 400 or 500, stay ServerRejected.
    CloudError::Code code = CloudError::Code::ServerRejected;
    if (status == 401) {
        code = CloudError::Code::NotAuthenticated;
    } else if (status == 403) {
        code = CloudError::Code::PermissionFailure;
    } else if (status == 409) {
        code = CloudError::Code::ServerRecordChanged;
    } else if (status == 404) {
        code = CloudError::Code::UnknownItem;
    }
    // For example, status 409 with body {"error":"x","reason":"y"} gives "HTTP 409 x: y". The
    // parts are cut to 100 and 200 characters so a long server text cannot swell the message.
    QString message = QStringLiteral("HTTP %1").arg(status);
    if (auto object = parseObject(body)) {
        const QString error = object->value(QStringLiteral("error")).toString().left(100);
        const QString reason = object->value(QStringLiteral("reason")).toString().left(200);
        if (!error.isEmpty()) {
            message += QStringLiteral(" ") + error;
        }
        if (!reason.isEmpty()) {
            message += QStringLiteral(": ") + reason;
        }
    }
    return CloudError{code, message};
}

// The exact JSON text of a value, so that an update sequence goes back as the server wrote it.
QByteArray rawJson(const QJsonValue& value) {
    // Qt only serializes arrays and objects, so the value is wrapped in a one-element array and
    // the brackets are cut off. The string "5-ab" becomes "\"5-ab\"" with its quotes, and the
    // number 42 becomes "42".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// The `since` parameter: a string sequence goes back as its text, a number as its digits.
QString sinceParameter(const std::optional<CloudServerChangeToken>& token) {
    // With no token the feed starts from the beginning of the database.
    if (!token) {
        return QStringLiteral("0");
    }
    // The token holds raw JSON, so it is parsed back inside brackets. The token "\"5-ab\"" yields
    // 5-ab without quotes, while 42 does not parse as a string and goes back as the text 42.
    const QByteArray wrapped = '[' + token->value + ']';
    const QJsonDocument document = QJsonDocument::fromJson(wrapped);
    if (document.isArray() && document.array().size() == 1 && document.array().at(0).isString()) {
        return document.array().at(0).toString();
    }
    return QString::fromUtf8(token->value);
}

QString encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// The Basic header is built once from user:password in UTF-8 and base64. With no user, no
// Authorization header is ever sent.
CouchDatabase::CouchDatabase(CouchAccount account) : m_account(std::move(account)) {
    if (!m_account.user.isEmpty()) {
        m_authorization =
            "Basic " + (m_account.user + QLatin1Char(':') + m_account.password).toUtf8().toBase64();
    }
    // Keep the connections open between requests: a sync run makes one request per record.
    m_network.setAutoDeleteReplies(false);
}

// m_pending is emptied and each reply is disconnected from this object before the abort, so the
// finished signal that abort raises never reaches finish().
CouchDatabase::~CouchDatabase() {
    // Whatever is still open is answered with "cancelled", later and without this object.
    const auto pending = std::exchange(m_pending, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        QNetworkReply* reply = it.key();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        ResponseHandler handler = it.value()->handler;
        // The handler is copied into a lambda owned by the application object, so it runs once
        // from the event loop after this database is gone. Handlers that hold a QPointer to it
        // then see it null.
        QTimer::singleShot(0, QCoreApplication::instance(), [handler] {
            Response response;
            response.transportError =
                CloudError{CloudError::Code::Cancelled, QStringLiteral("The cloud connection was closed")};
            handler(response);
        });
    }
}

std::optional<QString> CouchDatabase::unusableReason(const CouchAccount& account) {
    const QUrl& url = account.serverURL;
    if (url.isEmpty()) {
        return QStringLiteral("no cloud server configured");
    }
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        url.host().isEmpty()) {
        return QStringLiteral("the cloud server address is not an http or https URL");
    }
    // User info in the address would bypass the Authorization header built from the account, so it
    // is refused.
    if (!url.userInfo().isEmpty()) {
        return QStringLiteral("the cloud server address must not contain a user name or password");
    }
    // Without a user there are no credentials to protect, so plain http is allowed to any host.
    if (!account.user.isEmpty() && scheme != QLatin1String("https") && !isLoopbackHost(url.host())) {
        return QStringLiteral("credentials are only sent over https (or to this computer)");
    }
    // The group is optional, so an empty prefix passes. Otherwise it needs a lower-case first
    // letter, for example "app_" but not "App_" or "1app".
    static const QRegularExpression prefixPattern(QStringLiteral("^([a-z][a-z0-9_$()+-]*)?$"));
    if (!prefixPattern.match(account.databasePrefix).hasMatch()) {
        return QStringLiteral(
            "the database prefix may hold lower-case letters, digits and _$()+- and must start "
            "with a letter");
    }
    return std::nullopt;
}

QString CouchDatabase::databaseName(const QString& zoneName) const {
    // The zone is lower-cased after the prefix, so zones that differ only in case share one
    // database.
    return m_account.databasePrefix + zoneName.toLower();
}

QString CouchDatabase::description() const {
    // User info is removed and the password is never included, so this text can go into logs.
    return QStringLiteral("<CouchDB %1 user=%2 prefix=%3>")
        .arg(m_account.serverURL.toString(QUrl::RemoveUserInfo), m_account.user, m_account.databasePrefix);
}

void CouchDatabase::log(const QString& message) const {
    if (m_logger) {
        m_logger(message);
    }
}

QUrl CouchDatabase::databaseURL(const QString& zoneName, const QString& suffix, const QString& query) const {
    QString text =
        m_account.serverURL.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                     QUrl::StripTrailingSlash | QUrl::FullyEncoded);
    // The database name is percent-encoded on its own, so characters such as $ ( ) + reach the
    // server as one path segment.
    text += QLatin1Char('/') + encoded(databaseName(zoneName)) + suffix;
    if (!query.isEmpty()) {
        text += QLatin1Char('?') + query;
    }
    // The text is already encoded, so StrictMode parsing keeps it as written instead of encoding
    // it a second time.
    return QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
}

QUrl CouchDatabase::documentURL(const CloudRecordID& recordID, const QString& query) const {
    // The record name is encoded as one segment, so a slash inside the name cannot reach another
    // path.
    return databaseURL(recordID.zoneName, QLatin1Char('/') + encoded(recordID.recordName), query);
}

void CouchDatabase::send(const QByteArray& verb, const QUrl& url, const QByteArray& body, qint64 answerLimit,
                         ResponseHandler handler) {
    // This is the single gateway for every request: headers, timeout and size guard are set here,
    // and finish() is the only place that delivers results.
    QNetworkRequest request(url);
    // A redirect could carry the credentials elsewhere: treat it as a failure instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    if (!body.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }
    // Sent with every request: some servers answer 401 without asking for credentials.
    if (!m_authorization.isEmpty()) {
        request.setRawHeader("Authorization", m_authorization);
    }
    // The verb is sent as given, so GET, PUT and DELETE all use this same path.
    QNetworkReply* reply = m_network.sendCustomRequest(request, verb, body);
    auto pending = std::make_shared<Pending>();
    pending->handler = std::move(handler);
    pending->answerLimit = answerLimit;
    m_pending.insert(reply, pending);

    // The timer is a child of the reply and dies with it, and the lambda's context is the reply,
    // so a late timeout cannot touch a deleted reply.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [pending, reply] {
        pending->timedOut = true;
        // abort() makes the reply emit finished, and finish() then reports the timeout from the
        // flag instead of a generic network error.
        reply->abort();
    });
    timer->start(m_timeoutMs);
    // total is the announced length (-1 when unknown). Comparing it lets an oversized answer be
    // aborted before its body downloads. The flag makes sure the abort happens only once.
    connect(reply, &QNetworkReply::downloadProgress, reply, [pending, reply](qint64 received, qint64 total) {
        if (!pending->oversize && (received > pending->answerLimit || total > pending->answerLimit)) {
            pending->oversize = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void CouchDatabase::finish(QNetworkReply* reply) {
    // take() removes the entry, so a second finished signal, or one for a reply the destructor
    // dropped, finds no Pending and delivers nothing.
    const std::shared_ptr<Pending> pending = m_pending.take(reply);
    reply->deleteLater();
    if (!pending) {
        return;
    }
    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.answer.url = reply->url();
    response.answer.status = response.status;
    response.answer.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    response.answer.networkError = reply->error();
    response.answer.errorString = reply->errorString();
    response.answer.timedOut = pending->timedOut;
    response.answer.tooLarge = pending->oversize;
    // The order matters: the flags set before an abort come first, because an aborted reply also
    // ends with a network error.
    if (pending->timedOut) {
        response.transportError = CloudError{CloudError::Code::RequestTimedOut,
                                             QStringLiteral("No answer within %1 ms").arg(m_timeoutMs)};
    } else if (pending->oversize) {
        response.transportError =
            badResponse(QStringLiteral("larger than %1 bytes").arg(pending->answerLimit));
    } else if (response.status == 0) {
        response.transportError =
            CloudError{CloudError::Code::NetworkFailure, QStringLiteral("Network error %1 reaching %2")
                                                             .arg(int(reply->error()))
                                                             .arg(m_account.serverURL.host())};
    } else {
        response.body = reply->readAll();
        // A second size check covers bodies that grew past the limit without a progress signal
        // tripping the abort.
        if (response.body.size() > pending->answerLimit) {
            response.transportError =
                badResponse(QStringLiteral("larger than %1 bytes").arg(pending->answerLimit));
            response.answer.tooLarge = true;
        } else {
            response.answer.body = response.body;
        }
    }
    // Each tracked reply reaches its handler here once.
    pending->handler(response);
}

void CouchDatabase::get(const QUrl& url, qint64 answerLimit, std::function<void(const Answer&)> handler) {
    // Only the Answer is handed on; its timedOut and tooLarge flags and its status carry what the
    // transport error would say.
    send("GET", url, QByteArray(), answerLimit,
         [handler = std::move(handler)](const Response& response) { handler(response.answer); });
}

void CouchDatabase::saveZone(const CloudRecordZone& zone, ZoneCompletion completion) {
    send("PUT", databaseURL(zone.zoneID.zoneName), QByteArray(), smallAnswerLimit,
         [completion = std::move(completion), zone](const Response& response) {
             // A new database answers 201 or 202.
             if (response.transportError) {
                 completion(std::nullopt, response.transportError);
             } else if (response.status == 201 || response.status == 202 || response.status == 412) {
                 // 412: the database exists already, which is what we wanted.
                 if (!parseObject(response.body)) {
                     completion(std::nullopt, badResponse(QStringLiteral("not a JSON object")));
                 } else {
                     completion(zone, std::nullopt);
                 }
             } else {
                 completion(std::nullopt, httpError(response.status, response.body));
             }
         });
}

void CouchDatabase::fetchRecord(const CloudRecordID& recordID, RecordCompletion completion) {
    send("GET", documentURL(recordID), QByteArray(), documentAnswerLimit,
         [completion = std::move(completion), recordID](const Response& response) {
             if (response.transportError) {
                 completion(std::nullopt, response.transportError);
                 return;
             }
             if (response.status != 200) {
                 completion(std::nullopt, httpError(response.status, response.body));
                 return;
             }
             auto object = parseObject(response.body);
             if (!object) {
                 completion(std::nullopt, badResponse(QStringLiteral("not a JSON object")));
                 return;
             }
             QString reason;
             // The zone name is passed so the decoded record gets its ID in that zone. A document
             // whose ID differs from the one asked for is refused instead of being returned under
             // the wrong name.
             auto record = CouchRecordCoder::decode(*object, recordID.zoneName, &reason);
             if (!record || !(record->recordID() == recordID)) {
                 completion(std::nullopt, badResponse(record ? QStringLiteral("another document") : reason));
                 return;
             }
             completion(record, std::nullopt);
         });
}

void CouchDatabase::saveRecord(const CloudRecord& record, RecordCompletion completion) {
    // The body is encoded before sending, so the change tag the record carries decides which
    // revision the server compares against.
    const QByteArray body = QJsonDocument(CouchRecordCoder::encode(record)).toJson(QJsonDocument::Compact);
    send("PUT", documentURL(record.recordID()), body, smallAnswerLimit,
         [completion = std::move(completion), record](const Response& response) {
             if (response.transportError) {
                 completion(std::nullopt, response.transportError);
                 return;
             }
             if (response.status != 201 && response.status != 202) {
                 // 409: the server holds a newer revision than the one this save started from.
                 completion(std::nullopt, httpError(response.status, response.body));
                 return;
             }
             auto object = parseObject(response.body);
             const QJsonValue rev = object ? object->value(QStringLiteral("rev")) : QJsonValue();
             if (!rev.isString() || rev.toString().isEmpty()) {
                 completion(std::nullopt, badResponse(QStringLiteral("save without a revision")));
                 return;
             }
             // A copy is returned with the new _rev as its change tag, so the next save of it is
             // based on the current revision.
             CloudRecord saved = record;
             saved.setRecordChangeTag(rev.toString());
             completion(saved, std::nullopt);
         });
}

void CouchDatabase::deleteRecord(const CloudRecordID& recordID, DeleteCompletion completion) {
    // CouchDB deletes a given revision: look the current one up first (a small answer, unlike
    // the document itself).
    const QString key = QString::fromUtf8(rawJson(recordID.recordName));
    // The second request runs after an asynchronous wait, so a QPointer tells whether the database
    // still exists by then.
    QPointer<CouchDatabase> self(this);
    send("GET",
         databaseURL(recordID.zoneName, QStringLiteral("/_all_docs"), QStringLiteral("key=") + encoded(key)),
         QByteArray(), smallAnswerLimit,
         [self, completion = std::move(completion), recordID](const Response& response) mutable {
             if (response.transportError) {
                 completion(std::nullopt, response.transportError);
                 return;
             }
             if (response.status != 200) {
                 completion(std::nullopt, httpError(response.status, response.body));
                 return;
             }
             auto object = parseObject(response.body);
             const QJsonValue rows = object ? object->value(QStringLiteral("rows")) : QJsonValue();
             if (!rows.isArray()) {
                 completion(std::nullopt, badResponse(QStringLiteral("document list without rows")));
                 return;
             }
             const QJsonObject row = rows.toArray().at(0).toObject();
             const QString revision =
                 row.value(QStringLiteral("value")).toObject().value(QStringLiteral("rev")).toString();
             // An empty list, a row carrying an error, or a row marked deleted all count as
             // success: the record is already gone.
             if (rows.toArray().isEmpty() || row.contains(QStringLiteral("error")) ||
                 row.value(QStringLiteral("value")).toObject().value(QStringLiteral("deleted")).toBool()) {
                 completion(recordID, std::nullopt); // already gone
                 return;
             }
             // A row for another id or with no revision is not a CouchDB answer to this key.
             if (revision.isEmpty() || row.value(QStringLiteral("id")).toString() != recordID.recordName) {
                 completion(std::nullopt,
                            badResponse(QStringLiteral("document list row without a revision")));
                 return;
             }
             if (!self) {
                 completion(std::nullopt, CloudError{CloudError::Code::Cancelled, QStringLiteral("closed")});
                 return;
             }
             self->deleteRevision(recordID, revision, std::move(completion));
         });
}

void CouchDatabase::deleteRevision(const CloudRecordID& recordID, const QString& revision,
                                   DeleteCompletion completion) {
    send("DELETE", documentURL(recordID, QStringLiteral("rev=") + encoded(revision)), QByteArray(),
         smallAnswerLimit, [completion = std::move(completion), recordID](const Response& response) {
             if (response.transportError) {
                 completion(std::nullopt, response.transportError);
             } else if (response.status == 404) {
                 completion(recordID, std::nullopt);
             } else if (response.status != 200 && response.status != 202) {
                 completion(std::nullopt, httpError(response.status, response.body));
             } else if (!parseObject(response.body)) {
                 completion(std::nullopt, badResponse(QStringLiteral("not a JSON object")));
             } else {
                 completion(recordID, std::nullopt);
             }
         });
}

void CouchDatabase::fetchZoneChanges(const CloudRecordZoneID& zoneID,
                                     const std::optional<CloudServerChangeToken>& previousToken,
                                     ZoneChangesHandlers handlers) {
    fetchChangesPage(zoneID, previousToken, handlers);
}

void CouchDatabase::fetchChangesPage(const CloudRecordZoneID& zoneID,
                                     const std::optional<CloudServerChangeToken>& since,
                                     const ZoneChangesHandlers& handlers) {
    // The limit is copied so the continuation judges a full page by the size that was actually
    // requested.
    const int limit = m_pageSize;
    const QString query =
        QStringLiteral("since=%1&include_docs=true&limit=%2").arg(encoded(sinceParameter(since))).arg(limit);
    QPointer<CouchDatabase> self(this);
    send("GET", databaseURL(zoneID.zoneName, QStringLiteral("/_changes"), query), QByteArray(),
         changesAnswerLimit, [self, zoneID, since, handlers, limit](const Response& response) {
             auto fail = [&](const CloudError& error) {
                 handlers.zoneFetchCompleted(zoneID, std::nullopt, QByteArray(), false, error);
             };
             if (response.transportError) {
                 fail(*response.transportError);
                 return;
             }
             if (response.status != 200) {
                 CloudError error = httpError(response.status, response.body);
                 // A missing database is reported as ZoneNotFound, so the caller can create the
                 // zone instead of treating it as a plain refusal.
                 if (response.status == 404) {
                     error.code = CloudError::Code::ZoneNotFound;
                 }
                 fail(error);
                 return;
             }
             auto object = parseObject(response.body);
             const QJsonValue results = object ? object->value(QStringLiteral("results")) : QJsonValue();
             const QJsonValue lastSeq = object ? object->value(QStringLiteral("last_seq")) : QJsonValue();
             if (!results.isArray() || !(lastSeq.isString() || lastSeq.isDouble())) {
                 fail(badResponse(QStringLiteral("changes without results or last_seq")));
                 return;
             }
             // Read the whole page first, so that a broken answer delivers nothing of it.
             struct Change {
                 std::optional<CloudRecord> record;
                 CloudRecordID deletedID;
                 QString deletedType;
             };
             QList<Change> changes;
             QStringList skipped;
             for (const QJsonValue& value : results.toArray()) {
                 const QJsonObject result = value.toObject();
                 const QString id = result.value(QStringLiteral("id")).toString();
                 if (id.isEmpty()) {
                     fail(badResponse(QStringLiteral("change without an id")));
                     return;
                 }
                 // Design and local documents are not records, so they are skipped without
                 // counting as damage.
                 if (id.startsWith(QLatin1String("_design/")) || id.startsWith(QLatin1String("_local/"))) {
                     continue;
                 }
                 const QJsonObject doc = result.value(QStringLiteral("doc")).toObject();
                 // Deleted changes are reported with the recordType left in the tombstone
                 // document, or an empty type if it has none.
                 if (result.value(QStringLiteral("deleted")).toBool()) {
                     changes.append(Change{std::nullopt, CloudRecordID{id, zoneID.zoneName},
                                           doc.value(QStringLiteral("recordType")).toString()});
                     continue;
                 }
                 QString reason;
                 auto record = CouchRecordCoder::decode(doc, zoneID.zoneName, &reason);
                 if (!record) {
                     // One foreign or damaged document must not stop every later sync.
                     skipped.append(reason.isEmpty() ? id : reason);
                     continue;
                 }
                 changes.append(Change{std::move(record), {}, {}});
             }
             // Skipped documents are logged only while the database still exists, since the logger
             // belongs to it.
             if (self) {
                 for (const QString& reason : skipped) {
                     self->log(QStringLiteral("Skipping cloud document: ") + reason);
                 }
             }
             for (const Change& change : changes) {
                 if (change.record) {
                     handlers.recordChanged(*change.record);
                 } else {
                     handlers.recordDeleted(change.deletedID, change.deletedType);
                 }
             }
             // last_seq is kept as the server's raw JSON, so a string sequence goes back exactly
             // as the server wrote it, through sinceParameter.
             const CloudServerChangeToken token{rawJson(lastSeq)};
             const QJsonValue pending = object->value(QStringLiteral("pending"));
             // The server's pending count decides when present. Otherwise a full page means there
             // may be more: with limit 200, 200 results ask again and 150 results stop.
             bool more = pending.isDouble() ? pending.toDouble() > 0 : results.toArray().size() >= limit;
             if (since && token == *since && changes.isEmpty()) {
                 more = false; // no progress: do not ask again for the same page
             }
             // The token is delivered before the next request, so a failure on a later page still
             // keeps the progress made so far.
             handlers.zoneFetchCompleted(zoneID, token, QByteArray(), more, std::nullopt);
             if (!more) {
                 return;
             }
             if (!self) {
                 fail(CloudError{CloudError::Code::Cancelled,
                                 QStringLiteral("The cloud connection was closed")});
                 return;
             }
             // The next page is requested from this callback, not by a loop, so each page waits
             // for the previous answer and the stack does not grow.
             self->fetchChangesPage(zoneID, token, handlers);
         });
}
