/*
 * Begins a transaction on construction; commit ends it, and rollback or destruction undoes it
 * while it is still active.
 */
#include "store/TransactionGuard.h"

#include <QSqlError>

TransactionGuard::TransactionGuard(QSqlDatabase database) : m_database(std::move(database)) {
    m_active = m_database.transaction();
    if (!m_active) {
        m_error = m_database.lastError().text();
    }
}

TransactionGuard::~TransactionGuard() {
    rollback();
}

bool TransactionGuard::commit() {
    if (!m_active) {
        return false;
    }
    // A failed commit records the error and rolls back, so the guard never stays active.
    if (!m_database.commit()) {
        m_error = m_database.lastError().text();
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void TransactionGuard::rollback() {
    if (m_active) {
        m_database.rollback();
        m_active = false;
    }
}
