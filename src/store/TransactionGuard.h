#pragma once

#include <QSqlDatabase>
#include <QString>

// One SQLite transaction: rolls back on destruction unless committed, and never commits
// after a rollback.
class TransactionGuard final {
public:
    explicit TransactionGuard(QSqlDatabase database);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    bool isActive() const { return m_active; }
    QString error() const { return m_error; }
    bool commit();
    void rollback();

private:
    QSqlDatabase m_database;
    bool m_active = false;
    QString m_error;
};
