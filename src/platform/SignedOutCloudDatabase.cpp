/*
 * Answers every cloud request with a NotAuthenticated error that carries the reason given at
 * construction. The result never arrives during the call: it comes on a zero-delay timer, so
 * callers see the same asynchronous order as with a live database. Each operation captures the
 * completion and a freshly built error in a lambda that later() schedules on the application
 * object. The request arguments are ignored, and setLogger does nothing.
 */
#include "platform/SignedOutCloudDatabase.h"

#include <QCoreApplication>
#include <QTimer>

SignedOutCloudDatabase::SignedOutCloudDatabase(QString reason) : m_reason(std::move(reason)) {}

// Built anew for each request from m_reason, so every failure carries the same code and text.
CloudError SignedOutCloudDatabase::error() const {
    return CloudError{CloudError::Code::NotAuthenticated, m_reason};
}

void SignedOutCloudDatabase::later(std::function<void()> work) {
    // Completions come later even here, as for every database; the application object
    // outlives this one, so nothing that is open gets lost.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
}

void SignedOutCloudDatabase::saveZone(const CloudRecordZone&, ZoneCompletion completion) {
    // The error is captured by value at call time, so the completion never reads this object when
    // it runs.
    later([completion = std::move(completion), error = error()] { completion(std::nullopt, error); });
}

void SignedOutCloudDatabase::fetchRecord(const CloudRecordID&, RecordCompletion completion) {
    later([completion = std::move(completion), error = error()] { completion(std::nullopt, error); });
}

void SignedOutCloudDatabase::saveRecord(const CloudRecord&, RecordCompletion completion) {
    later([completion = std::move(completion), error = error()] { completion(std::nullopt, error); });
}

void SignedOutCloudDatabase::deleteRecord(const CloudRecordID&, DeleteCompletion completion) {
    later([completion = std::move(completion), error = error()] { completion(std::nullopt, error); });
}

void SignedOutCloudDatabase::fetchZoneChanges(const CloudRecordZoneID& zoneID,
                                              const std::optional<CloudServerChangeToken>&,
                                              ZoneChangesHandlers handlers) {
    // The zone ID is copied into the lambda because the caller's reference may be gone by the time
    // the timer fires.
    later([handlers = std::move(handlers), zoneID, error = error()] {
        // There is no token, the data is empty and more is false, so a caller paging through
        // changes stops after this one failed page.
        handlers.zoneFetchCompleted(zoneID, std::nullopt, QByteArray(), false, error);
    });
}

QString SignedOutCloudDatabase::description() const {
    // For example, the reason "no account" gives "<not signed in: no account>".
    return QStringLiteral("<not signed in: %1>").arg(m_reason);
}
