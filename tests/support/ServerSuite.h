#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "database/Connection.h"
#include "database/Query.h"
#include "database/ServerLogin.h"
#include "database/Transaction.h"
#include "support/FirebirdServer.h"

namespace TestSupport {

// A fixture whose suite shares one FirebirdServer: started before the suite's first test and
// stopped after its last. A test fails at once when the server did not start, saying why.
// With Administrator the server's user may manage users (FirebirdServer::Options::administrator).
template <typename Base = ::testing::Test, bool Administrator = false> class ServerSuite : public Base
{
protected:
    static void SetUpTestSuite()
    {
        try {
            FirebirdServer::Options options;
            options.administrator = Administrator;
            s_server = std::make_unique<FirebirdServer>(options);
        } catch (const std::exception &e) {
            s_failure = QString::fromUtf8(e.what());
        }
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_server) << s_failure.toStdString();
        Base::SetUp();
    }

    static FirebirdServer &server() { return *s_server; }

    // A new database on the server named after the running test, each statement of setupSql run
    // and committed; the connection is left open on it.
    ServerLogin openOwnDatabase(Connection &c, const QStringList &setupSql = {}) const
    {
        ServerLogin login = server().login();
        login.address = server().address(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            QStringLiteral(".fdb"));
        login.applyTo(c);
        c.createDatabase();
        c.open();
        for (const QString &sql : setupSql) {
            Query q(c);
            q.setSql(sql);
            q.execSql();
            c.transaction().commit();
        }
        return login;
    }

private:
    static inline std::unique_ptr<FirebirdServer> s_server;
    static inline QString s_failure;
};

} // namespace TestSupport
