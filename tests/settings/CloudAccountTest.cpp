/*
 * Tests the CouchDB connection check and the cloud account part of the settings window. run()
 * starts CouchConnectionTester::test with a callback and spins the event loop until that callback
 * stores a result, waiting up to 15 seconds. Tests that need a real server take its address from
 * ZERAZ_TEST_POUCHDB_URL; when that is unset they skip, or they use a loopback port where nothing
 * listens. The window tests type into fields found by object name. They then inspect the
 * recorder's calls, the secret store and the settings file.
 */
#include "SettingsTestFixture.h"

#include "settings/CloudAccount.h"
#include "settings/SettingsWindowController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace {

struct CloudAccountTest : SettingsTestFixture {
    // When the callback never fires, the wait has already failed the test, and a default Result is
    // returned so the caller can keep checking.
    static CloudConnectionTester::Result run(const QString& url, const QString& user = QString(),
                                             const QString& password = QString()) {
        CouchConnectionTester tester;
        std::optional<CloudConnectionTester::Result> result;
        tester.test(url, user, password, [&](const CloudConnectionTester::Result& r) { result = r; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 15000));
        return result.value_or(CloudConnectionTester::Result{});
    }

    // A loopback port where nothing listens.
    static QString closedPortUrl() {
        // Listening on port 0 lets the system pick a free port. Closing the server then leaves
        // that port with no listener, so connecting to it is refused unless something else takes
        // it in the meantime.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        const quint16 port = server.serverPort();
        server.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    // A user on the test server (an admin-party server lets anyone create one).
    static bool createUser(const QString& server, const QString& name, const QString& password) {
        QNetworkAccessManager network;
        // PUTs a user document into _users under the org.couchdb.user: prefix followed by the
        // name.
        QNetworkRequest request(QUrl(server + QStringLiteral("/_users/org.couchdb.user:") + name));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QJsonObject user{{QStringLiteral("name"), name},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("roles"), QJsonArray()},
                               {QStringLiteral("type"), QStringLiteral("user")}};
        QNetworkReply* reply = network.put(request, QJsonDocument(user).toJson());
        // The wait's result is ignored. An unfinished reply has no status attribute, so toInt
        // gives 0 and the function returns false.
        waitUntil([&] { return reply->isFinished(); }, 10000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        // 201 means the user was created and 409 that it already exists, so repeated runs against
        // the same server both count as success.
        return status == 201 || status == 409;
    }

    // Selects the whole field so the typed text replaces it, then presses Return to commit. The
    // screen reacts once per commit, which is why typing three fields yields three
    // reconfigureCloud calls.
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

// Only https, or http to a loopback host (IPv4, localhost or IPv6), is acceptable. Plain http to
// another host, other schemes, an empty string and an address carrying credentials are all
// refused.
TEST_F(CloudAccountTest, ServerAddressesThatWouldExposeThePasswordAreRefused) {
    const struct {
        const char* url;
        bool acceptable;
    } cases[] = {
        {"https://couch.example.org", true},
        {"http://127.0.0.1:5984", true},
        {"http://localhost:5984/", true},
        {"http://[::1]:5984", true},
        {"http://couch.example.org", false},
        {"ftp://couch.example.org", false},
        {"", false},
        {"https://user:pw@couch.example.org", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!CouchConnectionTester::serverUrlProblem(QString::fromUtf8(c.url)).has_value(),
                  c.acceptable)
            << c.url;
    }
    const auto result =
        run(QStringLiteral("http://couch.example.org"), QStringLiteral("me"), QStringLiteral("pw"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(QStringLiteral("https://"))) << result.message.toStdString();
}

TEST_F(CloudAccountTest, AClosedPortSaysTheConnectionWasRefused) {
    const auto result = run(closedPortUrl(), QStringLiteral("me"), QStringLiteral("pw"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(QStringLiteral("refused the connection")))
        << result.message.toStdString();
}

TEST_F(CloudAccountTest, PouchdbServerWorksAndAWrongPasswordIsNamed) {
    const QString url = qEnvironmentVariable("ZERAZ_TEST_POUCHDB_URL");
    if (url.isEmpty()) {
        GTEST_SKIP() << "no pouchdb-server (run through scripts/test-env.sh)";
    }
    ASSERT_TRUE(createUser(url, QStringLiteral("zeraz"), QStringLiteral("secret")));
    auto result = run(url, QStringLiteral("zeraz"), QStringLiteral("secret"));
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("connection works")))
        << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QStringLiteral("as zeraz"))) << result.message.toStdString();

    // Adds a trailing slash to show that the address works either way. A wrong password is then
    // reported with this fixed message.
    result = run(url + QStringLiteral("/"), QStringLiteral("zeraz"), QStringLiteral("wrong"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, QStringLiteral("the server refused the user name or password"));
}

TEST_F(CloudAccountTest, TheScreenStoresTheAccountAndTestsItAgainstTheServer) {
    const QString url = qEnvironmentVariable("ZERAZ_TEST_POUCHDB_URL");
    // The user is created only when a live server is given. Otherwise the closed port is used, and
    // the status later mentions a refusal.
    if (!url.isEmpty()) {
        ASSERT_TRUE(createUser(url, QStringLiteral("zeraz"), QStringLiteral("secret")));
    }
    SettingsWindowController controller(services());
    shell.watch(controller);
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    QWidget* window = controller.window();
    auto* server = child<QLineEdit>(window, "serverUrlField");
    auto* user = child<QLineEdit>(window, "userField");
    auto* password = child<QLineEdit>(window, "passwordField");
    auto* status = child<QLabel>(window, "connectionStatusText");

    shell.calls.clear();
    type(server, url.isEmpty() ? closedPortUrl() : url);
    type(user, QStringLiteral("zeraz"));
    type(password, QStringLiteral("secret"));
    EXPECT_EQ(CloudAccount::serverUrl(), server->text());
    EXPECT_EQ(CloudAccount::user(), QStringLiteral("zeraz"));
    EXPECT_EQ(storedPassword(), QStringLiteral("secret"));
    // The password field is emptied once the password has gone to the secret store.
    EXPECT_TRUE(password->text().isEmpty());
    // The password is never written to the settings file.
    QFile file(settings.userDefaults().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("secret"));
    // Each change rebuilds the cloud connection and, with sync on, syncs.
    EXPECT_EQ(shell.calls.count(QStringLiteral("reconfigureCloud")), 3);
    EXPECT_EQ(shell.calls.count(QStringLiteral("syncWithCloud")), 3);

    QTest::mouseClick(child<QPushButton>(window, "butTestConnection"), Qt::LeftButton);
    // Waits for the test button to be enabled again, taking that as the sign that the check has
    // finished and the status text is final.
    ASSERT_TRUE(
        waitUntil([&] { return child<QPushButton>(window, "butTestConnection")->isEnabled(); }, 15000));
    if (url.isEmpty()) {
        EXPECT_TRUE(status->text().contains(QStringLiteral("refused"))) << status->text().toStdString();
    } else {
        EXPECT_TRUE(status->text().startsWith(QStringLiteral("connection works")))
            << status->text().toStdString();
    }
    screenshot(window, QStringLiteral("settings-cloud-account"));

    // Without sync, a change only rebuilds the connection.
    settings.setValue(false, UserPreferences::icloud);
    shell.calls.clear();
    type(user, QStringLiteral("other"));
    // With icloud off, a committed field yields only reconfigureCloud and no syncWithCloud.
    EXPECT_EQ(shell.calls, QStringList{QStringLiteral("reconfigureCloud")});
}

// With the secret store unavailable, the password is kept nowhere, the connection is not rebuilt,
// and the status text mentions the keyring.
TEST_F(CloudAccountTest, WithoutAKeyringThePasswordIsNotKeptAnywhere) {
    secretStore.setAvailable(false);
    SettingsWindowController controller(services());
    shell.watch(controller);
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    shell.calls.clear();
    type(child<QLineEdit>(controller.window(), "passwordField"), QStringLiteral("secret"));
    EXPECT_TRUE(secretStore.items().isEmpty());
    EXPECT_FALSE(shell.calls.contains(QStringLiteral("reconfigureCloud")));
    EXPECT_TRUE(child<QLabel>(controller.window(), "connectionStatusText")
                    ->text()
                    .contains(QStringLiteral("keyring")));
}

} // namespace
