/*
 * Runs CouchDatabase against the server PouchdbTestSuite provides and against scripted peers that
 * misbehave. await turns one callback-style call into a value and checks that the callback fires
 * exactly once. fetchChanges collects every page of a zone's change feed until the last page or an
 * error. The tests cover zone creation, record round trips with revisions and conflicts,
 * deletions, paging and token reuse, and wrong credentials. They also cover non-CouchDB answers,
 * timeouts, and cancellation when the database is destroyed.
 */
#include "PouchdbTestSuite.h"
#include "ScriptedHttpServer.h"
#include "TestSupport.h"

#include "sync/couch/CouchDatabase.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

const QString zone = QStringLiteral("VLCloudKit");

// Holds what one completion callback delivered and how many times it was called.
template <typename Result> struct Outcome {
    std::optional<Result> result;
    std::optional<CloudError> error;
    int calls = 0;
};

// The outcome lives in a shared pointer, so a callback that fires after this function has returned
// still writes to live memory.
template <typename Result, typename Start> Outcome<Result> await(Start start) {
    auto outcome = std::make_shared<Outcome<Result>>();
    start([outcome](std::optional<Result> result, std::optional<CloudError> error) {
        outcome->result = result;
        outcome->error = error;
        outcome->calls += 1;
    });
    EXPECT_TRUE(waitUntil([&] { return outcome->calls > 0; }, 20000));
    // A short extra wait after the first call lets a duplicate completion show up, which the next
    // check rejects.
    processEventsFor(20);
    EXPECT_EQ(outcome->calls, 1);
    return *outcome;
}

struct Changes {
    QList<CloudRecord> changed;
    QStringList deleted;
    std::optional<CloudServerChangeToken> token;
    std::optional<CloudError> error;
    int completions = 0;
    bool finished = false;
};

// Completions are counted per page. finished is set by a page that says nothing more is coming or
// that carries an error, and token keeps the last page's value.
Changes fetchChanges(CouchDatabase& db, const std::optional<CloudServerChangeToken>& since) {
    auto changes = std::make_shared<Changes>();
    CloudDatabase::ZoneChangesHandlers handlers;
    handlers.recordChanged = [changes](const CloudRecord& record) {
        changes->changed.append(record);
    };
    handlers.recordDeleted = [changes](const CloudRecordID& id, const QString&) {
        changes->deleted.append(id.recordName);
    };
    handlers.zoneFetchCompleted = [changes](const CloudRecordZoneID&,
                                            std::optional<CloudServerChangeToken> token, const QByteArray&,
                                            bool more, std::optional<CloudError> error) {
        changes->completions += 1;
        changes->token = token;
        changes->error = error;
        changes->finished = !more || error;
    };
    db.fetchZoneChanges(CloudRecordZoneID{zone}, since, handlers);
    EXPECT_TRUE(waitUntil([&] { return changes->finished; }, 20000));
    processEventsFor(20);
    return *changes;
}

CloudRecord makeRecord(const QString& name, const QString& text) {
    CloudRecord record(QStringLiteral("CClipboardItem"), CloudRecordID{name, zone});
    record.setValue(QStringLiteral("stringValue"), text);
    record.setValue(QStringLiteral("kind"), qint64(2));
    return record;
}

class CouchDatabaseAgainstPouchdb : public PouchdbTestSuite {
protected:
    CouchDatabaseAgainstPouchdb() : PouchdbTestSuite(QLatin1Char('c')) {}
    CouchAccount account() const {
        return CouchAccount{server->url(), server->user(), server->password(), prefix};
    }

    TestEnvironment env;
};

} // namespace

TEST_F(CouchDatabaseAgainstPouchdb, RecordsRoundTripWithRevisionsConflictsAndDeletions) {
    CouchDatabase db(account());
    for (int i = 0; i < 2; ++i) { // the second save finds the database there (412): success too
        auto saved = await<CloudRecordZone>(
            [&](auto done) { db.saveZone(CloudRecordZone{CloudRecordZoneID{zone}}, done); });
        EXPECT_TRUE(saved.result) << (saved.error ? saved.error->description().toStdString() : "");
    }
    // The zone VLCloudKit becomes a database named by the account prefix followed by the zone name
    // in lower case.
    EXPECT_EQ(server->request("GET", QStringLiteral("/") + prefix + QStringLiteral("vlcloudkit")).status,
              200);

    auto missing = await<CloudRecord>([&](auto done) {
        db.fetchRecord(CloudRecordID{QStringLiteral("NOPE"), zone}, done);
    });
    ASSERT_TRUE(missing.error);
    // A record that does not exist reports UnknownItem rather than a generic failure.
    EXPECT_EQ(missing.error->code, CloudError::Code::UnknownItem);

    CloudRecord record = makeRecord(QStringLiteral("A"), QStringLiteral("hello"));
    record.setValue(QStringLiteral("date"), QDateTime::fromMSecsSinceEpoch(1700000000456, Qt::UTC));
    auto first = await<CloudRecord>([&](auto done) { db.saveRecord(record, done); });
    ASSERT_TRUE(first.result);
    // The change tag is the document revision, and a first save gives revision 1.
    EXPECT_TRUE(first.result->recordChangeTag().startsWith(QStringLiteral("1-")));

    auto fetched = await<CloudRecord>([&](auto done) { db.fetchRecord(record.recordID(), done); });
    ASSERT_TRUE(fetched.result);
    // A fetch returns the same fields, the date to the millisecond included, and the same revision
    // as the save.
    EXPECT_EQ(fetched.result->fields(), first.result->fields());
    EXPECT_EQ(fetched.result->recordChangeTag(), first.result->recordChangeTag());

    // A save from the old revision after someone else saved a newer one fails.
    auto second = await<CloudRecord>([&](auto done) { db.saveRecord(*first.result, done); });
    ASSERT_TRUE(second.result);
    // first still carries revision 1, which second has replaced, so this save is a conflict.
    auto stale = await<CloudRecord>([&](auto done) { db.saveRecord(*first.result, done); });
    ASSERT_TRUE(stale.error);
    EXPECT_EQ(stale.error->code, CloudError::Code::ServerRecordChanged);

    for (int i = 0; i < 2; ++i) { // deleting what is already gone succeeds as well
        auto deleted = await<CloudRecordID>([&](auto done) { db.deleteRecord(record.recordID(), done); });
        EXPECT_TRUE(deleted.result);
        EXPECT_FALSE(deleted.error);
    }
    // After the deletes, the document is gone from the server as well.
    EXPECT_EQ(server->request("GET", QStringLiteral("/") + prefix + QStringLiteral("vlcloudkit/A")).status,
              404);
}

TEST_F(CouchDatabaseAgainstPouchdb, ChangesArePagedAndTheSequenceGoesBackUnchanged) {
    CouchDatabase db(account());
    // A page size of 3 over 7 changes makes three pages of 3, 3 and 1.
    db.setChangesPageSize(3);
    await<CloudRecordZone>([&](auto done) { db.saveZone(CloudRecordZone{CloudRecordZoneID{zone}}, done); });
    for (int i = 0; i < 7; ++i) {
        await<CloudRecord>([&](auto done) {
            db.saveRecord(makeRecord(QStringLiteral("R%1").arg(i), QStringLiteral("t")), done);
        });
    }
    await<CloudRecordID>([&](auto done) {
        db.deleteRecord(CloudRecordID{QStringLiteral("R0"), zone}, done);
    });

    Changes all = fetchChanges(db, std::nullopt);
    EXPECT_FALSE(all.error);
    EXPECT_EQ(all.changed.size(), 6);
    // R0 was saved and then deleted, so the feed reports it only as a deletion, which leaves six
    // changed records.
    EXPECT_EQ(all.deleted, QStringList{"R0"});
    EXPECT_EQ(all.completions, 3); // 3 + 3 + 1 results (no "pending" from pouchdb: a full page means more)
    ASSERT_TRUE(all.token);

    // Fetching from the returned token finds nothing new and hands back that same token.
    Changes none = fetchChanges(db, all.token);
    EXPECT_TRUE(none.changed.isEmpty());
    EXPECT_EQ(none.token, all.token);
}

TEST_F(CouchDatabaseAgainstPouchdb, WrongPasswordIsNotAuthenticated) {
    // The wrong-password check needs a server that demands authentication, which a server without
    // an admin user does not.
    if (server->user().isEmpty()) {
        GTEST_SKIP() << "shared server without an admin";
    }
    CouchAccount wrong = account();
    wrong.password = QStringLiteral("wrong");
    CouchDatabase db(wrong);
    auto saved = await<CloudRecordZone>(
        [&](auto done) { db.saveZone(CloudRecordZone{CloudRecordZoneID{zone}}, done); });
    ASSERT_TRUE(saved.error);
    EXPECT_EQ(saved.error->code, CloudError::Code::NotAuthenticated);
    // The wrong password must not appear in any log line.
    for (const QString& line : env.logLines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("wrong")));
    }
}

TEST(CouchDatabaseAgainstABadPeer, AnswersThatAreNotCouchDBFailTheOperationOnce) {
    TestEnvironment env;
    ScriptedHttpServer peer;
    CouchDatabase db(CouchAccount{peer.url(), QStringLiteral("alice"), QStringLiteral("pw"), QString()});
    // A short timeout keeps the silent-peer case below from stalling the test.
    db.setTimeoutMs(500);
    const QByteArray html = "<html><body><h1>502 Bad Gateway</h1></body></html>";

    // A 200 with an HTML body is not a CouchDB answer, so the read fails with BadResponse.
    peer.setScript([&](const ScriptedHttpServer::Request&) {
        return ScriptedHttpServer::Answer{200, "text/html", html, false};
    });
    auto page = await<CloudRecord>([&](auto done) {
        db.fetchRecord(CloudRecordID{QStringLiteral("A"), zone}, done);
    });
    ASSERT_TRUE(page.error);
    EXPECT_EQ(page.error->code, CloudError::Code::BadResponse);
    auto zoneSave = await<CloudRecordZone>(
        [&](auto done) { db.saveZone(CloudRecordZone{CloudRecordZoneID{zone}}, done); });
    ASSERT_TRUE(zoneSave.error);

    // 5 MB where a few bytes are expected.
    peer.setScript([&](const ScriptedHttpServer::Request&) {
        return ScriptedHttpServer::Answer{201, "application/json", QByteArray(5 * 1024 * 1024, 'x'), false};
    });
    auto big = await<CloudRecord>(
        [&](auto done) { db.saveRecord(makeRecord(QStringLiteral("A"), QStringLiteral("t")), done); });
    ASSERT_TRUE(big.error);
    EXPECT_EQ(big.error->code, CloudError::Code::BadResponse);

    // A save answer without a revision, and changes that are not CouchDB's.
    peer.setScript([&](const ScriptedHttpServer::Request& request) {
        if (request.path.contains("_changes")) {
            return ScriptedHttpServer::Answer{200, "application/json",
                                              R"({"results":[{"id":"A","doc":{"_id":"A"}}]})", false};
        }
        return ScriptedHttpServer::Answer{201, "application/json", R"({"ok":true})", false};
    });
    auto norev = await<CloudRecord>(
        [&](auto done) { db.saveRecord(makeRecord(QStringLiteral("A"), QStringLiteral("t")), done); });
    ASSERT_TRUE(norev.error);
    Changes changes = fetchChanges(db, std::nullopt);
    ASSERT_TRUE(changes.error);
    EXPECT_TRUE(changes.changed.isEmpty());
    EXPECT_EQ(changes.completions, 1);

    // A peer that never answers: the request times out, once.
    peer.setScript([&](const ScriptedHttpServer::Request&) {
        return ScriptedHttpServer::Answer{0, "", "", true};
    });
    // The silent peer makes this request run into the 500 ms timeout, and await also checks that
    // the callback fires only once.
    auto silent = await<CloudRecord>([&](auto done) {
        db.fetchRecord(CloudRecordID{QStringLiteral("A"), zone}, done);
    });
    ASSERT_TRUE(silent.error);
    EXPECT_EQ(silent.error->code, CloudError::Code::RequestTimedOut);

    // Every request carried the credentials.
    ASSERT_FALSE(peer.requests().isEmpty());
    for (const auto& request : peer.requests()) {
        // Every request, whatever it got back, must carry Basic followed by the Base64 of
        // user:password.
        EXPECT_EQ(request.authorization, "Basic " + QByteArray("alice:pw").toBase64());
    }
}

TEST(CouchDatabaseAgainstABadPeer, ClosingTheDatabaseCompletesOpenRequestsAsCancelled) {
    TestEnvironment env;
    ScriptedHttpServer peer;
    peer.setScript([&](const ScriptedHttpServer::Request&) {
        return ScriptedHttpServer::Answer{0, "", "", true};
    });
    auto db = std::make_unique<CouchDatabase>(CouchAccount{peer.url(), QString(), QString(), QString()});
    int calls = 0;
    std::optional<CloudError> error;
    db->fetchRecord(CloudRecordID{QStringLiteral("A"), zone},
                    [&](std::optional<CloudRecord>, std::optional<CloudError> e) {
                        ++calls;
                        error = e;
                    });
    EXPECT_TRUE(waitUntil([&] { return !peer.requests().isEmpty(); }));
    // Destroying the database with a request still open must complete that request once, as
    // Cancelled, rather than dropping its callback.
    db.reset();
    EXPECT_TRUE(waitUntil([&] { return calls > 0; }));
    processEventsFor(20);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, CloudError::Code::Cancelled);
}
