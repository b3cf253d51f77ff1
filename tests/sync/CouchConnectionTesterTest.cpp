/*
 * Exercises CouchConnectionTester against scripted local HTTP servers. runTest starts a check with
 * fixed credentials and waits for its single result callback. One test shows that redirects and
 * oversized answers fail without sending credentials to another host. The other shows that
 * starting a new check abandons the one still running, whose callback then never fires.
 */
#include "ScriptedHttpServer.h"
#include "TestSupport.h"

#include "sync/couch/CouchConnectionTester.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Waits up to 15 seconds; if no result came, a default Result is returned so the checks fail
// instead of the test crashing.
CloudConnectionTester::Result runTest(CouchConnectionTester& tester, const QUrl& url) {
    std::optional<CloudConnectionTester::Result> result;
    tester.test(url.toString(), QStringLiteral("alice"), QStringLiteral("pw"),
                [&](const CloudConnectionTester::Result& r) { result = r; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 15000));
    return result.value_or(CloudConnectionTester::Result{});
}

// The test goes through sync's own client: a server that sends it elsewhere, or answers far more
// than a greeting, fails it, and the credentials never leave for the other address.
TEST(CouchConnectionTesterTest, RedirectsAndHugeAnswersFailWithoutCarryingTheCredentials) {
    TestEnvironment env;
    ScriptedHttpServer elsewhere;
    elsewhere.setScript([](const ScriptedHttpServer::Request&) {
        return ScriptedHttpServer::Answer{200, "application/json", R"({"couchdb":"Welcome"})"};
    });
    ScriptedHttpServer peer;
    // The peer answers every request with a 302 whose Location points at the other server.
    peer.setScript([&](const ScriptedHttpServer::Request&) {
        ScriptedHttpServer::Answer moved{302, "text/plain", QByteArray()};
        moved.location = elsewhere.url().toString().toUtf8();
        return moved;
    });
    CouchConnectionTester tester;
    CloudConnectionTester::Result result = runTest(tester, peer.url());
    EXPECT_FALSE(result.ok);
    // The failure must name the redirect, and the other server must have seen no request, while
    // the peer did receive the Basic credentials.
    EXPECT_TRUE(result.message.contains(QStringLiteral("elsewhere"))) << result.message.toStdString();
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    ASSERT_FALSE(peer.requests().isEmpty());
    EXPECT_TRUE(peer.requests().first().authorization.startsWith("Basic "));

    peer.setScript([](const ScriptedHttpServer::Request&) {
        // Five megabytes where a short greeting is expected is refused as not a CouchDB server.
        return ScriptedHttpServer::Answer{200, "application/json", QByteArray(5 * 1024 * 1024, 'x')};
    });
    result = runTest(tester, peer.url());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(QStringLiteral("not a CouchDB server")))
        << result.message.toStdString();
    EXPECT_FALSE(tester.isTesting());
}

TEST(CouchConnectionTesterTest, AnAbandonedTestNeverAnswers) {
    TestEnvironment env;
    ScriptedHttpServer silent;
    silent.setScript([](const ScriptedHttpServer::Request&) {
        ScriptedHttpServer::Answer none;
        none.silent = true;
        return none;
    });
    ScriptedHttpServer couch;
    // The root greets as CouchDB and every other path answers 404, so the database check finds
    // nothing and the tester reports that the database will be created.
    couch.setScript([](const ScriptedHttpServer::Request& request) {
        if (request.path == "/") {
            return ScriptedHttpServer::Answer{200, "application/json", R"({"couchdb":"Welcome"})"};
        }
        return ScriptedHttpServer::Answer{404, "application/json", R"({"error":"not_found"})"};
    });
    CouchConnectionTester tester;
    int abandoned = 0;
    // This first check targets a server that never answers, so it is still running when the second
    // one starts.
    tester.test(silent.url().toString(), QStringLiteral("alice"), QStringLiteral("pw"),
                [&](const CloudConnectionTester::Result&) { ++abandoned; });
    EXPECT_TRUE(tester.isTesting());
    const CloudConnectionTester::Result result = runTest(tester, couch.url());
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QStringLiteral("will be created"))) << result.message.toStdString();
    // Leaves time for a late callback from the abandoned check; none may arrive.
    processEventsFor(50);
    EXPECT_EQ(abandoned, 0);
}

} // namespace
