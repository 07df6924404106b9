// "Uživatelé a role" against a real server: a user created, its password changed, a role granted
// and revoked, the user dropped; the password never shown in a message.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "admin/ui/UserDialog.h"
#include "admin/ui/UsersDialog.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "support/FirebirdServer.h"
#include "support/ScriptedPrompts.h"
#include "support/ServerSuite.h"

using TestSupport::FirebirdServer;

namespace {
// The server's user may manage users.
using UsersOnServer = TestSupport::ServerSuite<::testing::Test, true>;

// Fills the user dialog the way a person types into it.
std::function<int(QDialog &)> typeUser(const QString &name, const QString &password, const QString &again)
{
    // A dialog handler that fills the three edits and accepts. It returns the dialog's result,
    // which shows whether UserDialog let the input through.
    return [=](QDialog &d) {
        auto &dialog = dynamic_cast<UserDialog &>(d);
        dialog.nameEdit()->setText(name);
        dialog.passwordEdit()->setText(password);
        dialog.confirmationEdit()->setText(again);
        dialog.accept();
        return dialog.result();
    };
}
} // namespace

TEST_F(UsersOnServer, CreateChangeGrantRevokeAndDrop)
{
    // A database of the test's own on the server, created with a role to grant and with RDB$ADMIN
    // granted to the server's user.
    ServerLogin login = server().login();
    login.address = server().address(QStringLiteral("dialog.fdb"));
    {
        Connection c;
        login.applyTo(c);
        c.createDatabase();
        c.open();
        for (const QString &sql : {QStringLiteral("CREATE ROLE R_SKLAD"),
                                   QStringLiteral("GRANT RDB$ADMIN TO %1").arg(login.user)}) {
            Query q(c);
            q.setSql(sql);
            q.execSql();
            // Each statement is committed on its own.
            c.transaction().commit();
        }
    }
    // The dialog's connection attaches again, this time with the RDB$ADMIN role that was granted
    // above.
    login.role = QStringLiteral("RDB$ADMIN");
    Connection c;
    login.applyTo(c);
    c.open();
    ScriptedPrompts prompts;
    // The prompts are scripted: handleDialog and answerMessage set the answer for the next dialog
    // or question the code opens, and messages records everything shown.
    UsersDialog dialog(c, prompts);
    ASSERT_GE(dialog.usersTable()->rowCount(), 1);

    // A password with a space and quotes. The end of the test checks that it never appears in any
    // message.
    const QString password = QStringLiteral("Tajné 'heslo' 42");
    // Two passwords that differ keep the dialog open and say so; then they match.
    prompts.handleDialog([&](QDialog &d) {
        auto &user = dynamic_cast<UserDialog &>(d);
        user.nameEdit()->setText(QStringLiteral("skladnik"));
        user.passwordEdit()->setText(password);
        user.confirmationEdit()->setText(QStringLiteral("jiné"));
        user.accept();
        // Accepting with passwords that differ leaves the dialog rejected and showing the problem,
        // instead of closing.
        EXPECT_EQ(user.result(), QDialog::Rejected);
        EXPECT_EQ(user.problemLabel()->text(), QStringLiteral("Hesla se neshodují."));
        user.confirmationEdit()->setText(password);
        user.accept();
        return user.result();
    });
    dialog.addUser();
    // The user typed in lower case is found as SKLADNIK.
    ASSERT_TRUE(dialog.selectUser(QStringLiteral("SKLADNIK")));
    {
        // A copy of the login, as the new user and without a role. Opening it proves the password
        // was set.
        ServerLogin user = login;
        user.user = QStringLiteral("SKLADNIK");
        user.password = password;
        user.role.clear();
        Connection u;
        user.applyTo(u);
        EXPECT_NO_THROW(u.open());
    }

    // The name stays empty because the change applies to the selected user.
    prompts.handleDialog(typeUser(QString(), QStringLiteral("nové"), QStringLiteral("nové")));
    dialog.changePassword();
    EXPECT_TRUE(prompts.messages.back().text.contains(QStringLiteral("je změněno")));

    dialog.rolesBox()->setCurrentText(QStringLiteral("R_SKLAD"));
    dialog.grantRole();
    ASSERT_TRUE(dialog.selectUser(QStringLiteral("SKLADNIK")));
    // Column 4 of the users table shows the user's roles.
    EXPECT_EQ(dialog.usersTable()->item(dialog.usersTable()->currentRow(), 4)->text(),
              QStringLiteral("R_SKLAD"));
    dialog.revokeRole();
    ASSERT_TRUE(dialog.selectUser(QStringLiteral("SKLADNIK")));
    EXPECT_EQ(dialog.usersTable()->item(dialog.usersTable()->currentRow(), 4)->text(), QString());

    // Answers Yes to the question asked before the drop.
    prompts.answerMessage(Prompts::Yes);
    dialog.dropUser();
    EXPECT_FALSE(dialog.selectUser(QStringLiteral("SKLADNIK")));
    // Neither the first password nor the new one appears in any message shown during the test.
    for (const Prompts::Message &m : prompts.messages) {
        EXPECT_FALSE(m.text.contains(QStringLiteral("heslo' 42"))) << m.text.toStdString();
        EXPECT_FALSE(m.text.contains(QStringLiteral("nové"))) << m.text.toStdString();
    }
}
