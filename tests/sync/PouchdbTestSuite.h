#pragma once

#include "PouchdbServer.h"

#include <QUuid>

#include <gtest/gtest.h>

// Tests against one pouchdb-server shared by the suite (started before its first test, stopped
// after its last). Each test gets a database name prefix of its own, so no test sees another's
// data; tests are skipped when no server could be started.
class PouchdbTestSuite : public ::testing::Test {
protected:
    // `prefixLetter` starts each database prefix, telling the suites' databases apart.
    explicit PouchdbTestSuite(QChar prefixLetter) : m_prefixLetter(prefixLetter) {}

    static void SetUpTestSuite() { server = new PouchdbServer; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server->isRunning()) {
            GTEST_SKIP() << server->error().toStdString();
        }
        prefix = m_prefixLetter + QUuid::createUuid().toString(QUuid::Id128).left(8) + QLatin1Char('-');
    }

    static inline PouchdbServer* server = nullptr;
    QString prefix;

private:
    QChar m_prefixLetter;
};
