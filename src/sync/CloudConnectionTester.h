#pragma once

#include <QString>

#include <functional>
#include <optional>

// Checks a cloud account the way the sync client will use it, for the settings screen: the
// server must answer as a cloud server, then the account's database is asked for, both with
// the account's credentials. The outcome is a sentence for the user.
class CloudConnectionTester {
public:
    struct Result {
        bool ok = false;
        QString message;
    };
    using Completion = std::function<void(const Result&)>;

    virtual ~CloudConnectionTester() = default;

    // Starts a test; `completion` runs once, on the main thread. Starting another test
    // abandons the running one (its completion is not called).
    virtual void test(const QString& serverUrl, const QString& user, const QString& password,
                      Completion completion) = 0;
    virtual bool isTesting() const = 0;

    // Why the server address cannot be used, or nothing.
    virtual std::optional<QString> problemWithServerUrl(const QString& serverUrl) const = 0;
};
