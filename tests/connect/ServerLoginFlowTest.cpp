/*
 * Drives the server login dialogs and the flow around them through scripted prompts, then attaches
 * to a test Firebird server to check that the chosen login really works. Each dialog is answered
 * by a callback given to ScriptedPrompts::handleDialog before the flow call that opens it; the
 * callback fills named child widgets, presses a button and returns the dialog's result. A flow
 * call yields a ServerChoice, the test attaches with it, then reports the outcome through
 * succeeded or failed, which decide what the password store keeps. The keychain and no-keychain
 * fixtures share a temporary settings folder, scripted prompts and a password store, and a closing
 * scan checks that the password reached no file.
 */
#include "database/ConnectError.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "connect/ui/PasswordDialog.h"
#include "connect/ui/ServerAttach.h"
#include "connect/ui/ServerDialog.h"
#include "connect/ui/ServerLoginFlow.h"
#include "history/Historie.h"
#include "history/ServerLogins.h"
#include "history/ui/MenuHistorie.h"
#include "connect/PasswordStore.h"
#include "support/FirebirdServer.h"
#include "support/QtPrinting.h"
#include "support/ScriptedPrompts.h"
#include "support/ServerSuite.h"
#include "support/SessionBus.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using TestSupport::filesHolding;
using TestSupport::FirebirdServer;

namespace {

// A caption as it shows, without the mark of its access key.
QString shown(QString caption)
{
    // QString::remove changes the by-value copy and returns it, so the caller's caption is
    // untouched; "&Připojit" and "Připojit" both come out as "Připojit".
    return caption.remove(QLatin1Char('&'));
}

// Looks a widget up by object name among all descendants of the dialog; a missing one is recorded
// as a non-fatal failure carrying its name, and null is returned to the caller.
template <typename T> T *child(QDialog &d, const char *name)
{
    T *w = d.findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
}

// Fills "Připojit k serveru" as a user would and presses "Připojit".
std::function<int(QDialog &)> fillServerDialog(const ServerLogin &login, bool remember,
                                               QString *rememberTooltip = nullptr,
                                               bool *rememberEnabled = nullptr)
{
    // Everything is captured by value, so the lambda can run after this function has returned,
    // when ScriptedPrompts shows the dialog; the out-pointers must still point at live variables
    // by then.
    return [=](QDialog &d) {
        child<QLineEdit>(d, "serverEdit")->setText(login.address.host());
        child<QSpinBox>(d, "portSpin")->setValue(login.address.port());
        child<QLineEdit>(d, "databaseEdit")->setText(login.address.path());
        child<QLineEdit>(d, "userEdit")->setText(login.user);
        child<QLineEdit>(d, "passwordEdit")->setText(login.password);
        // The tooltip and the enabled state are read before the box is touched, so they are what
        // the dialog was set up with.
        QCheckBox *check = child<QCheckBox>(d, "rememberCheck");
        if (rememberTooltip)
            *rememberTooltip = check->toolTip();
        if (rememberEnabled)
            *rememberEnabled = check->isEnabled();
        check->setChecked(remember);
        // The click lets the dialog check its fields and accept; result() is returned as an exec()
        // result would be, telling ScriptedPrompts whether the dialog was accepted.
        child<QPushButton>(d, "connectButton")->click();
        return d.result();
    };
}

// Answers the single-password prompt: it takes the prompt text if asked, checks that the field
// hides input, types the password, sets the remember box and presses connect.
std::function<int(QDialog &)> answerPassword(const QString &password, bool remember,
                                             QString *prompt = nullptr, bool *rememberEnabled = nullptr)
{
    return [=](QDialog &d) {
        if (prompt)
            *prompt = child<QLabel>(d, "promptLabel")->text();
        // Checked on every answer, so each password prompt the flow shows is verified to mask its
        // input.
        EXPECT_EQ(child<QLineEdit>(d, "passwordEdit")->echoMode(), QLineEdit::Password);
        child<QLineEdit>(d, "passwordEdit")->setText(password);
        QCheckBox *check = child<QCheckBox>(d, "rememberCheck");
        if (rememberEnabled)
            *rememberEnabled = check->isEnabled();
        check->setChecked(remember);
        child<QPushButton>(d, "connectButton")->click();
        return d.result();
    };
}

// What the window does between ask and succeeded/failed: attach and read who it is.
QString attach(Connection &c, const ServerChoice &choice)
{
    // The login goes into the connection before open, because open attaches with whatever the
    // connection holds; a refused login surfaces as a DatabaseError thrown out of this helper,
    // which the keychain test catches.
    choice.login.applyTo(c);
    c.open();
    Query q(c);
    // RDB$DATABASE has exactly one row, so the query yields a single value: the user the server
    // authenticated.
    q.setSql(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE"));
    q.open();
    const QString user = q.text(0, 0).trimmed();
    q.close();
    // Closed again so the same Connection object can be reused for the next choice.
    c.close();
    return user;
}

// Fixture on the running test server; gtest builds a new one for each test, so the temporary
// folder, prompts and password store never carry over between tests.
class ServerLoginTest : public TestSupport::ServerSuite<>
{
protected:
    // The settings file lives in the temporary folder, so saved logins and history vanish with the
    // fixture.
    QString settings() const { return m_dir.filePath(QStringLiteral("brizolan.ini")); }

    // Everything the steps and the server wrote: no file may hold the password.
    void expectPasswordNowhere(const QString &password)
    {
        // Three places are scanned: the test's folder, the server's folder and the files of the
        // session bus the test runs under.
        EXPECT_EQ(filesHolding(m_dir.path(), password), QStringList());
        EXPECT_EQ(filesHolding(server().folder(), password), QStringList());
        EXPECT_EQ(TestSupport::SessionBus::current()->filesHolding(password), QStringList());
    }

    QTemporaryDir m_dir;
    ScriptedPrompts m_prompts;
    PasswordStore m_store{QStringLiteral("Velurion test")};
};

// The two empty subclasses only give the suites different names, so ui_main can choose by filter
// which one runs under which bus.
class ServerLoginWithoutKeychain : public ServerLoginTest
{
};
class ServerLoginWithKeychain : public ServerLoginTest
{
};

} // namespace

TEST(ServerDialog, OffersTheFieldsWithTheirDefaultsAndRefusesWhatTheEngineCannotTake)
{
    ScriptedPrompts prompts;
    ServerDialog d(prompts);
    ServerLogin defaults;
    defaults.user = QStringLiteral("SYSDBA");
    d.setLogin(defaults);
    d.setPasswordStorage(false, QStringLiteral("Úložiště hesel systému není k dispozici."));

    EXPECT_EQ(d.windowTitle(), QStringLiteral("Připojit k serveru"));
    auto *form = d.findChild<QFormLayout *>();
    ASSERT_TRUE(form);
    QStringList captions;
    // Rows whose label role is empty or holds no QLabel are skipped, so only captioned rows are
    // collected, in form order.
    for (int row = 0; row < form->rowCount(); ++row) {
        if (auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)
                                                     ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                                     : nullptr))
            captions << label->text().remove(QLatin1Char('&'));
    }
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("Uložená připojení:"), QStringLiteral("Server:"),
                           QStringLiteral("Port:"), QStringLiteral("Databáze:"), QStringLiteral("Uživatel:"),
                           QStringLiteral("Heslo:"), QStringLiteral("Role:"), QStringLiteral("Znaková sada:"),
                           QStringLiteral("Časový limit:")}));
    EXPECT_EQ(shown(child<QCheckBox>(d, "compressionCheck")->text()), QStringLiteral("Komprese přenosu"));
    EXPECT_FALSE(child<QCheckBox>(d, "compressionCheck")->isChecked());
    EXPECT_EQ(shown(child<QPushButton>(d, "connectButton")->text()), QStringLiteral("Připojit"));
    EXPECT_EQ(child<QPushButton>(d, "cancelButton")->text(), QStringLiteral("Zrušit"));
    EXPECT_EQ(child<QSpinBox>(d, "timeoutSpin")->value(), ServerLogin::kConnectTimeout);
    // Every field is named for screen readers by its caption, the character set too.
    for (const char *name : {"savedCombo", "serverEdit", "portSpin", "databaseEdit", "userEdit",
                             "passwordEdit", "roleEdit", "charSetCombo", "timeoutSpin"}) {
        QWidget *w = child<QWidget>(d, name);
        QString caption = qobject_cast<QLabel *>(form->labelForField(w))->text().remove(QLatin1Char('&'));
        // chop(1) drops the trailing colon: "Server:" becomes "Server", the expected accessible
        // name.
        caption.chop(1);
        EXPECT_EQ(w->accessibleName(), caption) << name;
    }
    EXPECT_EQ(child<QComboBox>(d, "charSetCombo")->accessibleName(), QStringLiteral("Znaková sada"));
    EXPECT_EQ(child<QSpinBox>(d, "portSpin")->value(), 3050);
    EXPECT_EQ(child<QLineEdit>(d, "userEdit")->text(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(child<QLineEdit>(d, "passwordEdit")->echoMode(), QLineEdit::Password);
    QComboBox *charSets = child<QComboBox>(d, "charSetCombo");
    EXPECT_EQ(charSets->currentText(), QStringLiteral("UTF8"));
    EXPECT_EQ(charSets->count(), ServerLogin::characterSets().size());
    QCheckBox *remember = child<QCheckBox>(d, "rememberCheck");
    EXPECT_EQ(shown(remember->text()), QStringLiteral("Zapamatovat heslo"));
    EXPECT_FALSE(remember->isEnabled());
    EXPECT_EQ(remember->toolTip(), QStringLiteral("Úložiště hesel systému není k dispozici."));

    // A host the engine cannot take: said through Prompts, and the dialog stays.
    child<QLineEdit>(d, "serverEdit")->setText(QStringLiteral("muj server"));
    // accept() is called directly instead of clicking, and the dialog still checks the host first:
    // the result stays not Accepted and exactly one message goes through prompts.
    child<QLineEdit>(d, "databaseEdit")->setText(QStringLiteral("ucto"));
    d.accept();
    EXPECT_NE(d.result(), QDialog::Accepted);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("„muj server“ není název ani adresa serveru."));

    child<QLineEdit>(d, "serverEdit")->setText(QStringLiteral("[::1]"));
    child<QSpinBox>(d, "portSpin")->setValue(3051);
    // The role is typed with spaces around it; the login comes back with "CTENAR" trimmed.
    child<QLineEdit>(d, "roleEdit")->setText(QStringLiteral(" CTENAR "));
    charSets->setCurrentText(QStringLiteral("WIN1250"));
    child<QCheckBox>(d, "compressionCheck")->setChecked(true);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const ServerLogin l = d.login();
    EXPECT_EQ(l.address.toString(), QStringLiteral("[::1]/3051:ucto"));
    EXPECT_EQ(l.user, QStringLiteral("SYSDBA"));
    EXPECT_EQ(l.role, QStringLiteral("CTENAR"));
    EXPECT_EQ(l.charSet, QStringLiteral("WIN1250"));
    EXPECT_TRUE(l.wireCompression);
    EXPECT_EQ(l.timeout, ServerLogin::kConnectTimeout);
    // The remember box was disabled by setPasswordStorage(false, …) and never touched, so the
    // answer stays false.
    EXPECT_FALSE(d.rememberPassword());
}

TEST(ServerDialog, OffersTheSavedLoginsAndATimeLimit)
{
    ScriptedPrompts prompts;
    ServerDialog d(prompts);
    QComboBox *saved = child<QComboBox>(d, "savedCombo");
    EXPECT_FALSE(saved->isEnabled()) << "nothing to pick from yet";

    ServerLogin first;
    first.address = DatabaseAddress::parse(QStringLiteral("db.firma.cz/3051:/data/ucto.fdb"));
    first.user = QStringLiteral("JANA");
    first.role = QStringLiteral("UCETNI");
    first.charSet = QStringLiteral("WIN1250");
    first.timeout = 25;
    ServerLogin second;
    second.address = DatabaseAddress::parse(QStringLiteral("sklad/3050:sklad"));
    second.user = QStringLiteral("PETR");
    d.setSavedLogins({first, second});
    // Three entries: one ahead of the two saved logins, so index 1 is the first saved login.
    ASSERT_EQ(saved->count(), 3);
    EXPECT_TRUE(saved->isEnabled());
    EXPECT_EQ(saved->itemText(1), QStringLiteral("db.firma.cz/3051:/data/ucto.fdb – JANA"));

    // Picking one fills every field with it, the password left for the user.
    child<QLineEdit>(d, "passwordEdit")->setText(QStringLiteral("neco"));
    saved->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt fires only on a user's choice, so
    // the signal is emitted by hand to make the dialog fill its fields.
    emit saved->activated(1);
    EXPECT_EQ(child<QLineEdit>(d, "serverEdit")->text(), QStringLiteral("db.firma.cz"));
    EXPECT_EQ(child<QSpinBox>(d, "portSpin")->value(), 3051);
    EXPECT_EQ(child<QLineEdit>(d, "databaseEdit")->text(), QStringLiteral("/data/ucto.fdb"));
    EXPECT_EQ(child<QLineEdit>(d, "userEdit")->text(), QStringLiteral("JANA"));
    EXPECT_EQ(child<QLineEdit>(d, "roleEdit")->text(), QStringLiteral("UCETNI"));
    EXPECT_EQ(child<QComboBox>(d, "charSetCombo")->currentText(), QStringLiteral("WIN1250"));
    EXPECT_EQ(child<QSpinBox>(d, "timeoutSpin")->value(), 25);
    // The password typed before the pick is cleared; a saved login brings none into the dialog.
    EXPECT_TRUE(child<QLineEdit>(d, "passwordEdit")->text().isEmpty());

    child<QSpinBox>(d, "timeoutSpin")->setValue(40);
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.login().timeout, 40);
    EXPECT_EQ(d.login().address.toString(), QStringLiteral("db.firma.cz/3051:/data/ucto.fdb"));
}

TEST(ServerDialog, FlowFillsTheLastLoginAndKeepsAFailedAttempt)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("brizolan.ini"));
    ScriptedPrompts prompts;
    PasswordStore store(QStringLiteral("Velurion test"));
    // The last argument is the user filled in when no login is kept.
    ServerLoginFlow flow(prompts, store, settings, QStringLiteral("SYSDBA"));

    // Nothing kept: empty, the default port, the settings' user.
    QStringList seen;
    // Records every field plus the saved combo's count, then rejects, so askNew returns nothing
    // and only what the dialog offered is inspected.
    auto look = [&](QDialog &d) {
        seen = {child<QLineEdit>(d, "serverEdit")->text(),
                QString::number(child<QSpinBox>(d, "portSpin")->value()),
                child<QLineEdit>(d, "databaseEdit")->text(),
                child<QLineEdit>(d, "userEdit")->text(),
                child<QLineEdit>(d, "passwordEdit")->text(),
                child<QLineEdit>(d, "roleEdit")->text(),
                child<QComboBox>(d, "charSetCombo")->currentText(),
                QString::number(child<QSpinBox>(d, "timeoutSpin")->value()),
                QString::number(child<QComboBox>(d, "savedCombo")->count())};
        d.reject();
        return d.result();
    };
    prompts.handleDialog(look);
    EXPECT_FALSE(flow.askNew(nullptr).has_value());
    // The trailing "1" is the saved combo's count with nothing kept: only its leading entry.
    EXPECT_EQ(seen, (QStringList{"", "3050", "", "SYSDBA", "", "", "UTF8", "10", "1"}));

    // The last login kept is filled in, without a password.
    ServerLogin older;
    older.address = DatabaseAddress::parse(QStringLiteral("stary/3050:stara"));
    older.user = QStringLiteral("PETR");
    ServerLogin last;
    last.address = DatabaseAddress::parse(QStringLiteral("db.firma.cz/3051:/data/ucto.fdb"));
    last.user = QStringLiteral("JANA");
    // last carries a password, yet the refilled dialog shows an empty one.
    last.password = QStringLiteral("tajne");
    last.role = QStringLiteral("UCETNI");
    last.charSet = QStringLiteral("WIN1250");
    last.timeout = 25;
    // Remembered in the order older, last; the dialog fills from last, and the count 3 is the
    // leading entry plus the two logins.
    ServerLogins(settings).remember(older);
    ServerLogins(settings).remember(last);
    prompts.handleDialog(look);
    EXPECT_FALSE(flow.askNew(nullptr).has_value());
    EXPECT_EQ(seen, (QStringList{"db.firma.cz", "3051", "/data/ucto.fdb", "JANA", "", "UCETNI", "WIN1250",
                                 "25", "3"}));

    // After a failed attempt the dialog comes back with what was typed, the password too.
    ServerChoice failed;
    failed.login = last;
    failed.login.password = QStringLiteral("preklep");
    failed.login.timeout = 5;
    prompts.handleDialog(look);
    // Handing over the failed choice reopens the dialog with its own fields, the mistyped
    // "preklep" and timeout 5 included, instead of the last kept login.
    EXPECT_FALSE(flow.askNew(nullptr, failed).has_value());
    EXPECT_EQ(seen, (QStringList{"db.firma.cz", "3051", "/data/ucto.fdb", "JANA", "preklep", "UCETNI",
                                 "WIN1250", "5", "3"}));
}

#ifdef Q_OS_UNIX
TEST(ServerDialog, ConnectingShowsItselfAndStopsAtOnce)
{
    // A port that takes the connection and never answers, as a server that hangs would.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address has port 0, so the kernel picks a free one; getsockname reads it back.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // With listen the kernel completes the TCP handshake without accept ever being called, so the
    // client connects but never gets a reply.
    ASSERT_EQ(::listen(listener, 8), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    const int port = ntohs(address.sin_port);

    ServerLogin login;
    login.address = DatabaseAddress::parse(QStringLiteral("127.0.0.1/%1:ticho").arg(port));
    login.user = QStringLiteral("SYSDBA");
    login.password = QStringLiteral("x");
    // Timeout 3 s: the unstopped case must last at least 2 s, and the abandoned attempt must end
    // within the 10 s wait below.
    login.timeout = 3;

    const struct
    {
        bool stop;
    } cases[] = {{true}, {false}};
    for (const auto &c : cases) {
        Connection target;
        std::optional<DatabaseError> error;
        QString shown;
        {
            ServerAttach attach;
            // waiting hands over the progress dialog while the attachment runs; its label is read
            // there and, in the stop case, a click on Stop is queued 300 ms later on the dialog's
            // own timer.
            QObject::connect(&attach, &ServerAttach::waiting, [&](QWidget *dialog) {
                shown = dialog->findChild<QLabel *>(QStringLiteral("connectingLabel"))->text();
                EXPECT_TRUE(dialog->isVisible());
                if (c.stop)
                    QTimer::singleShot(300, dialog, [dialog] {
                        dialog->findChild<QPushButton *>(QStringLiteral("stopButton"))->click();
                    });
            });
            QElapsedTimer timer;
            timer.start();
            // The queued click lands while this call is still running, so attach keeps an event
            // loop turning until the attempt ends or is stopped.
            const ServerAttach::Result result = attach.attach(target, login, nullptr, error);
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Připojuji k serveru 127.0.0.1/%1…").arg(port)))
                << shown.toStdString();
            EXPECT_FALSE(target.isOpen());
            if (c.stop) {
                EXPECT_EQ(result, ServerAttach::Result::Stopped);
                EXPECT_LT(timer.elapsed(), 2000) << "the stop is at once";
                EXPECT_FALSE(error.has_value());
                // Stopped returns at once while the attempt itself goes on: one attempt is left
                // pending.
                EXPECT_EQ(attach.pendingCount(), 1);
                // The abandoned attempt ends by itself within its time limit.
                EXPECT_TRUE(QTest::qWaitFor([&] { return attach.pendingCount() == 0; }, 10000));
            } else {
                EXPECT_EQ(result, ServerAttach::Result::Failed);
                ASSERT_TRUE(error.has_value());
                EXPECT_EQ(connectFailure(*error), ConnectFailure::Unreachable)
                    << error->message().toStdString();
                // The message gives the limit in seconds from login.timeout, here "3 s".
                EXPECT_TRUE(connectErrorMessage(*error, login.address, login.timeout)
                                .contains(QStringLiteral("neodpověděl do 3 s")));
                // Unstopped, the call lasts until close to the 3 s limit; the 2000 ms bound leaves
                // slack.
                EXPECT_GE(timer.elapsed(), 2000);
            }
        }
    }
    ::close(listener);
}
#endif

TEST_F(ServerLoginWithoutKeychain, AsksForThePasswordEachTimeAndWritesItNowhere)
{
    // This suite runs under a bus without a keychain, so the store must report itself unavailable.
    ASSERT_FALSE(m_store.isAvailable());
    ServerLoginFlow flow(m_prompts, m_store, settings(), QStringLiteral("SYSDBA"));

    // "Připojit k serveru…": "Zapamatovat heslo" is off, its tooltip says why.
    QString tooltip;
    bool enabled = true;
    m_prompts.handleDialog(fillServerDialog(server().login(), true, &tooltip, &enabled));
    std::optional<ServerChoice> choice = flow.askNew(nullptr);
    ASSERT_TRUE(choice.has_value());
    // Only the server dialog was shown for the new login.
    EXPECT_EQ(m_prompts.dialogs, std::vector<QString>{QStringLiteral("ServerDialog")});
    EXPECT_FALSE(enabled);
    EXPECT_EQ(tooltip, m_store.unavailableReason());
    EXPECT_FALSE(choice->rememberPassword);
    Connection c;
    EXPECT_EQ(attach(c, *choice), server().user());
    EXPECT_EQ(flow.succeeded(*choice), QStringList());

    // The history entry of the server, shown as it is written.
    QStringList historie(kPosledniIndexHistorie + 1, kVolnaPolozka);
    // The history has kPosledniIndexHistorie + 1 free slots and new entries go to the front, so
    // the server, added last, ends up first.
    PridatDoHistorie(QStringLiteral("/data/mistni.fdb"), historie, kPosledniIndexHistorie);
    PridatDoHistorie(choice->login.address.toString(), historie, kPosledniIndexHistorie);
    UlozitHistorii(settings(), historie, kPosledniIndexHistorie);
    QMenu menu;
    for (int n = 1; n <= kPosledniIndexHistorie + 1; ++n)
        menu.addAction(QStringLiteral("Menu_Hist%1").arg(n))
            ->setObjectName(QStringLiteral("Menu_Hist%1").arg(n));
    ObnovitMenuHistorie(&menu, historie, kPosledniIndexHistorie);
    EXPECT_EQ(menu.actions().at(0)->text(),
              QStringLiteral("1. 127.0.0.1/%1:%2").arg(server().port()).arg(server().database().path()));
    EXPECT_EQ(DatabaseAddress::parse(historie.first()), server().database());

    // Choosing the entry asks for the password, for the user it was last connected with.
    QString prompt;
    m_prompts.handleDialog(answerPassword(server().password(), true, &prompt, &enabled));
    // With no stored password the history entry opens the password prompt, for the user of the
    // last login that succeeded at that address.
    choice = flow.askForHistory(DatabaseAddress::parse(historie.first()), nullptr);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(m_prompts.dialogs.back(), QStringLiteral("PasswordDialog"));
    EXPECT_EQ(prompt, QStringLiteral("Heslo uživatele %1 na serveru 127.0.0.1/%2:")
                          .arg(server().user())
                          .arg(server().port()));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(choice->login.user, server().user());
    EXPECT_EQ(attach(c, *choice), server().user());
    EXPECT_EQ(flow.succeeded(*choice), QStringList());

    // And again next time; cancelling gives no login.
    m_prompts.handleDialog([](QDialog &d) {
        d.reject();
        return d.result();
    });
    // The third dialog: nothing was kept, so the history entry asks again and the reject yields no
    // choice.
    EXPECT_FALSE(flow.askForHistory(server().database(), nullptr).has_value());
    EXPECT_EQ(m_prompts.dialogs.size(), 3u);

    // Run last so it covers the settings, history and server files written by every step above.
    expectPasswordNowhere(server().password());
}

TEST_F(ServerLoginWithKeychain, KeepsTheChosenPasswordInTheKeychainOnly)
{
    // This suite runs only under the private keyring bus; should the store be missing, the message
    // gives its reason.
    ASSERT_TRUE(m_store.isAvailable()) << m_store.unavailableReason().toStdString();
    ServerLoginFlow flow(m_prompts, m_store, settings(), QStringLiteral("SYSDBA"));

    // A wrong password is never stored.
    ServerLogin wrong = server().login();
    // The server's password with a prefix, so the server refuses it.
    wrong.password = QStringLiteral("Spatne-") + server().password();
    m_prompts.handleDialog(fillServerDialog(wrong, true));
    std::optional<ServerChoice> choice = flow.askNew(nullptr);
    ASSERT_TRUE(choice.has_value());
    // The box was enabled this time, so the user's wish to remember is carried in the choice.
    EXPECT_TRUE(choice->rememberPassword);
    Connection c;
    try {
        attach(c, *choice);
        FAIL() << "a wrong password was accepted";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(connectFailure(e), ConnectFailure::LoginRefused);
        // failed is given the refused choice and its error; afterwards nothing may be stored for
        // this database and user.
        flow.failed(*choice, e);
    }
    EXPECT_FALSE(m_store.read(server().database(), server().user()).has_value());

    // The right one, remembered after the attachment succeeded.
    m_prompts.handleDialog(fillServerDialog(server().login(), true));
    choice = flow.askNew(nullptr);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(attach(c, *choice), server().user());
    // The password is stored on succeeded, after the attachment worked, not when the dialog was
    // accepted.
    EXPECT_EQ(flow.succeeded(*choice), QStringList());
    EXPECT_EQ(m_store.read(server().database(), server().user()),
              std::optional<QString>(server().password()));

    // The history entry then connects without a prompt.
    const size_t prompts = m_prompts.dialogs.size();
    // The dialog count taken just before shows that no prompt appeared.
    choice = flow.askForHistory(server().database(), nullptr);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(m_prompts.dialogs.size(), prompts) << "no prompt for a stored password";
    EXPECT_TRUE(choice->passwordFromStore);
    EXPECT_EQ(attach(c, *choice), server().user());
    EXPECT_EQ(flow.succeeded(*choice), QStringList());
    expectPasswordNowhere(server().password());

    // A stored password the server refuses is forgotten, so the next attempt asks.
    ServerChoice stale = *choice;
    // The stored password is overwritten with one the server refuses, as if it had been changed on
    // the server.
    stale.login.password = QStringLiteral("Zastarale-heslo");
    m_store.store(stale.login.address, stale.login.user, stale.login.password);
    choice = flow.askForHistory(server().database(), nullptr);
    ASSERT_TRUE(choice.has_value());
    try {
        attach(c, *choice);
        FAIL() << "a stale password was accepted";
    } catch (const DatabaseError &e) {
        // failed on a choice whose password came from the store removes the stored entry.
        flow.failed(*choice, e);
    }
    EXPECT_FALSE(m_store.read(server().database(), server().user()).has_value());
    // The remember box is left unchecked this time, so succeeded must store nothing.
    m_prompts.handleDialog(answerPassword(server().password(), false));
    choice = flow.askForHistory(server().database(), nullptr);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(m_prompts.dialogs.back(), QStringLiteral("PasswordDialog"));
    EXPECT_EQ(attach(c, *choice), server().user());
    EXPECT_EQ(flow.succeeded(*choice), QStringList());
    EXPECT_FALSE(m_store.read(server().database(), server().user()).has_value())
        << "not kept when the user did not want it";
}
