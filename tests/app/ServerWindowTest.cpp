/*
 * Drives the main window against a Firebird server that the suite runs. Tests answer the
 * server-connection dialog or the password dialog through callbacks given to prompts.handleDialog,
 * trigger menu actions, then check the window's label, log, table listing, history and the prompts
 * it recorded. ownDatabase gives each test a fresh database holding the KNIHY rows. A
 * parameterised suite pairs each connection failure with its expected Czech message and checks
 * that the window is left untouched, one test runs a child process whose client offers no wire
 * encryption, and a keychain suite covers stored passwords. Several tests then search files, the
 * log and the messages to check that the password appears in none of them.
 */
#include "WindowFixture.h"

#include "database/Transaction.h"
#include "export/ExportFormats.h"
#include "connect/PasswordStore.h"
#include "support/FirebirdServer.h"
#include "support/QtPrinting.h"
#include "support/ServerSuite.h"
#include "support/SessionBus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>

using TestSupport::filesHolding;
using TestSupport::FirebirdServer;

namespace {

// Looks a child widget up by its object name. When none is found it records a non-fatal failure
// that carries the name, and returns null.
template <typename T> T *find(QDialog &d, const char *name)
{
    T *w = d.findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
}

// What a dialog showed of "Zapamatovat heslo" and its other texts.
struct Seen
{
    // Starts true, so an EXPECT_FALSE on it passes only if a callback actually ran and read a
    // disabled checkbox.
    bool rememberEnabled = true;
    QString rememberTip;
    QString prompt;
};

// Fills "Připojit k serveru" as a user would and presses "Připojit".
std::function<int(QDialog &)> fillServerDialog(const ServerLogin &login, Seen *seen = nullptr,
                                               bool remember = false)
{
    // The lambda captures login and the seen pointer by value, so it stays usable after
    // fillServerDialog returns. It runs when the window shows its dialog and returns the dialog's
    // result as it stands after the click.
    return [=](QDialog &d) {
        find<QLineEdit>(d, "serverEdit")->setText(login.address.host());
        find<QSpinBox>(d, "portSpin")->setValue(login.address.port());
        find<QLineEdit>(d, "databaseEdit")->setText(login.address.path());
        find<QLineEdit>(d, "userEdit")->setText(login.user);
        find<QLineEdit>(d, "passwordEdit")->setText(login.password);
        QComboBox *charSets = find<QComboBox>(d, "charSetCombo");
        // findText gives -1 for a charset the combo does not list, and setCurrentIndex(-1) then
        // clears the selection.
        charSets->setCurrentIndex(charSets->findText(login.charSet));
        if (seen) {
            // The state and tooltip are read before setChecked, so the test sees what the dialog
            // offered and not what this callback set.
            seen->rememberEnabled = find<QCheckBox>(d, "rememberCheck")->isEnabled();
            seen->rememberTip = find<QCheckBox>(d, "rememberCheck")->toolTip();
        }
        find<QCheckBox>(d, "rememberCheck")->setChecked(remember);
        find<QPushButton>(d, "connectButton")->click();
        return d.result();
    };
}

// seen must not be null: the callback always writes the prompt text and the checkbox state into
// it.
std::function<int(QDialog &)> answerPassword(const QString &password, Seen *seen, bool remember = false)
{
    return [=](QDialog &d) {
        seen->prompt = find<QLabel>(d, "promptLabel")->text();
        seen->rememberEnabled = find<QCheckBox>(d, "rememberCheck")->isEnabled();
        seen->rememberTip = find<QCheckBox>(d, "rememberCheck")->toolTip();
        find<QLineEdit>(d, "passwordEdit")->setText(password);
        find<QCheckBox>(d, "rememberCheck")->setChecked(remember);
        find<QPushButton>(d, "connectButton")->click();
        return d.result();
    };
}

// Every ownDatabase creates this table with these rows. NAZEV is WIN1250 and the first title is
// full of Czech diacritics, so a wrong conversion shows up as a changed string in the query and
// CSV checks.
const QStringList kBooks = {
    QStringLiteral("CREATE TABLE KNIHY (ID INTEGER NOT NULL PRIMARY KEY, "
                   "NAZEV VARCHAR(40) CHARACTER SET WIN1250, CENA NUMERIC(10,2))"),
    QStringLiteral("INSERT INTO KNIHY VALUES (1, 'Žluťoučký kůň', 249.90)"),
    QStringLiteral("INSERT INTO KNIHY VALUES (2, 'Krakatit', 199)"),
};

// The window over one server for the suite; each test has a database of its own on it.
class ServerWindow : public TestSupport::ServerSuite<WindowFixture>
{
protected:
    // A new database of the test's own on the server, with the books, and its login.
    ServerLogin ownDatabase()
    {
        // Used only to create and fill the database, then closed, so the window under test opens
        // its own connection to it.
        Connection c;
        const ServerLogin login = openOwnDatabase(c, kBooks);
        c.close();
        return login;
    }

    // Editor text with CR LF line ends, which is why the assertions expect "\r\n".
    QString tables() const { return editor("SynEdit_tab")->textCrLf(); }
    QStringList tableList() const
    {
        QStringList items;
        // Items of the CB_Tabulky combo, in their order in the combo.
        auto *combo = child<QComboBox>("CB_Tabulky");
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    QStringList messageTexts() const
    {
        QStringList texts;
        // Each recorded message is flattened to heading|text|details. The result serves as failure
        // output and as the text searched for the password.
        for (const Prompts::Message &m : prompts.messages)
            texts << m.heading + QLatin1Char('|') + m.text + QLatin1Char('|') + m.details;
        return texts;
    }
};

} // namespace

TEST_F(ServerWindow, ConnectsThroughTheDialogRunsSqlExportsAndRemembersTheServer)
{
    QAction *connectServer = action("Akce_PripojitServer");
    ASSERT_TRUE(connectServer);
    EXPECT_EQ(connectServer->text(), QStringLiteral("Připojit k serveru…"));
    EXPECT_EQ(connectServer->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    // The server action must sit directly after the open-database action in HMenu. value() returns
    // null past the end, so a missing neighbour fails the comparison.
    const QList<QAction *> file = child<QMenu>("HMenu")->actions();
    ASSERT_GE(file.indexOf(action("Akce_PripojitDatabazi")), 0);
    EXPECT_EQ(file.value(file.indexOf(action("Akce_PripojitDatabazi")) + 1), connectServer);
    EXPECT_TRUE(connectServer->isEnabled());

    ServerLogin login = ownDatabase();
    // WIN1250 is chosen in the dialog so that the later checks can see it kept by the connection
    // and by the login taken from the history.
    login.charSet = QStringLiteral("WIN1250");
    const QString name = login.address.toString();
    Seen seen;
    // The handler is queued before trigger(), because the dialog is opened during the trigger.
    prompts.handleDialog(fillServerDialog(login, &seen));
    connectServer->trigger();
    ASSERT_TRUE(window->pripojeni().isOpen()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(prompts.dialogs, std::vector<QString>{QStringLiteral("ServerDialog")});
    // This suite has no keychain, so remembering is disabled and the tooltip gives the reason.
    EXPECT_FALSE(seen.rememberEnabled);
    EXPECT_TRUE(seen.rememberTip.startsWith(QStringLiteral("Úložiště hesel systému")))
        << seen.rememberTip.toStdString();
    EXPECT_TRUE(prompts.messages.empty()) << messageTexts().join('\n').toStdString();

    // The steps of opening a file, under the server's name.
    EXPECT_EQ(name, QStringLiteral("127.0.0.1/%1:%2").arg(server().port()).arg(login.address.path()));
    EXPECT_EQ(label("La_Soubor"), name);
    EXPECT_TRUE(log().contains(QStringLiteral(" Připojeno k databázi - ") + name)) << log().toStdString();
    // The listing's header names only the database file, whose name here is the test's name.
    EXPECT_TRUE(tables().startsWith(
        QStringLiteral("-- Databáze: ConnectsThroughTheDialogRunsSqlExportsAndRemembersTheServer.fdb\r\n")))
        << tables().toStdString();
    EXPECT_TRUE(tables().contains(QStringLiteral("ID, NAZEV, CENA"))) << tables().toStdString();
    EXPECT_EQ(tableList(), QStringList{QStringLiteral("KNIHY")});
    EXPECT_FALSE(connectServer->isEnabled());
    EXPECT_EQ(window->pripojeni().charSet(), QStringLiteral("WIN1250"));

    // F9 on the server; the WIN1250 text arrives whole.
    run(QStringLiteral("SELECT ID, NAZEV, CENA FROM KNIHY ORDER BY ID"));
    // Two records means both inserted rows came back.
    ASSERT_EQ(window->dotaz().recordCount(), 2) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(window->dotaz().text(0, 1), QStringLiteral("Žluťoučký kůň"));
    EXPECT_TRUE(log().contains(QStringLiteral("SELECT ID, NAZEV, CENA FROM KNIHY ORDER BY ID")));

    // Export to CSV, read back by Python's own csv reader.
    const std::vector<ExportFormat> &formats = exportFormats();
    // 1-based position of the csv entry among exportFormats, or 0 if none matches. If csv is third
    // in the list the value is 3, and it is passed with the file name to chooseFile.
    int csvIndex = 0;
    for (size_t i = 0; i < formats.size(); ++i) {
        if (QLatin1String(formats[i].cliName) == QLatin1String("csv"))
            csvIndex = int(i) + 1;
    }
    const QString csv = programFolder.filePath(QStringLiteral("knihy.csv"));
    prompts.chooseFile(csv, csvIndex);
    action("Akce_Export")->trigger();
    QProcess python;
    // The inline script reads the file with utf-8-sig so that a leading BOM is dropped. It splits
    // on '|' like the export and prints the rows as JSON for QJsonDocument.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, delimiter='|'))))\n"),
                  csv});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // Three rows are the header and the two books. Column 1 is NAZEV.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).toArray().at(1).toString(), QStringLiteral("NAZEV"));
    EXPECT_EQ(rows.at(1).toArray().at(1).toString(), QStringLiteral("Žluťoučký kůň"));
    EXPECT_EQ(rows.at(2).toArray().at(1).toString(), QStringLiteral("Krakatit"));

    // The history holds the server as "host/port:path", and its menu shows it so.
    EXPECT_EQ(window->seznamHistorie().value(0), name);
    // The first history menu item, whose text is numbered "1. ".
    QAction *first = child<QAction>("Menu_Hist1");
    EXPECT_EQ(first->text(), QStringLiteral("1. ") + name);
    EXPECT_TRUE(first->isVisible());

    // Chosen from the history, it asks for the password: there is no keychain to hold it.
    action("Akce_OdpojitDatabazi")->trigger();
    EXPECT_TRUE(connectServer->isEnabled());
    prompts.handleDialog(answerPassword(login.password, &seen));
    first->trigger();
    ASSERT_TRUE(window->pripojeni().isOpen()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(prompts.dialogs.back(), QStringLiteral("PasswordDialog"));
    // The prompt must name both the user and the server's host/port.
    EXPECT_TRUE(seen.prompt.contains(login.user) &&
                seen.prompt.contains(QStringLiteral("127.0.0.1/%1").arg(server().port())))
        << seen.prompt.toStdString();
    EXPECT_FALSE(seen.rememberEnabled);
    EXPECT_FALSE(seen.rememberTip.isEmpty());
    EXPECT_EQ(label("La_Soubor"), name);
    // The login of last time, without its password.
    EXPECT_EQ(window->pripojeni().charSet(), QStringLiteral("WIN1250"));
    EXPECT_EQ(window->seznamHistorie().value(0), name);

    // Cancelling the password leaves the window disconnected and says nothing.
    action("Akce_OdpojitDatabazi")->trigger();
    // Message count before the attempt, so the check below shows that the cancelled connect added
    // no message.
    const size_t shown = prompts.messages.size();
    first->trigger();
    EXPECT_FALSE(window->pripojeni().isOpen());
    EXPECT_EQ(prompts.messages.size(), shown);

    // Named on the command line, it asks the same; a server text the engine cannot take is said in Czech.
    prompts.handleDialog(answerPassword(login.password, &seen));
    // The command line takes the same host/port:path form that the history stores.
    window->OtevritZPrikazoveRadky(name);
    ASSERT_TRUE(window->pripojeni().isOpen()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(prompts.dialogs.back(), QStringLiteral("PasswordDialog"));
    action("Akce_OdpojitDatabazi")->trigger();
    // Port 70000 is above 65535, so the address is refused and the message quotes the port.
    window->OtevritZPrikazoveRadky(QStringLiteral("127.0.0.1/70000:/data/x.fdb"));
    EXPECT_FALSE(window->pripojeni().isOpen());
    EXPECT_TRUE(messageTexts().join('\n').contains(QStringLiteral("Neplatné číslo portu „70000“")))
        << messageTexts().join('\n').toStdString();

    // A local file after the server: nothing of the server's login sticks.
    TestSupport::TempDatabase local;
    local.connection().close();
    connectTo(local.path());
    ASSERT_TRUE(window->pripojeni().isOpen());
    // A local open takes UTF8, no timeout, no compression and no role, so nothing of the WIN1250
    // server login carries over. The server entry moves to second place in the history.
    EXPECT_EQ(window->pripojeni().charSet(), QStringLiteral("UTF8"));
    EXPECT_EQ(window->pripojeni().connectTimeout(), 0);
    EXPECT_FALSE(window->pripojeni().wireCompression());
    EXPECT_TRUE(window->pripojeni().role().isEmpty());
    EXPECT_EQ(window->seznamHistorie().value(1), name);
    action("Akce_OdpojitDatabazi")->trigger();

    // The password is nowhere: not in the program's folder (settings, export), not below the
    // server's folder, not in the log, the listing or any message.
    EXPECT_TRUE(QFileInfo::exists(programFolder.filePath(QStringLiteral("brizolan.ini"))));
    // Each search is expected to name no file at all.
    EXPECT_EQ(filesHolding(programFolder.path(), login.password), QStringList());
    EXPECT_EQ(filesHolding(server().folder(), login.password), QStringList());
    EXPECT_EQ(filesHolding(local.folder(), login.password), QStringList());
    EXPECT_FALSE(log().contains(login.password));
    EXPECT_FALSE(tables().contains(login.password));
    EXPECT_FALSE(messageTexts().join('\n').contains(login.password));
}

namespace {
// One failure case. name selects how the login is altered and also names the test instance.
struct WindowFailure
{
    const char *name;
    const char *czech; // %1 the server's "host/port", %2 the database path
};
} // namespace

class ServerWindowFailure : public ServerWindow, public ::testing::WithParamInterface<WindowFailure>
{
};

TEST_P(ServerWindowFailure, SaysWhyInCzechAndLeavesTheWindowAsItWas)
{
    // Each kind alters one part of the suite's working login. unreachable points at a free port,
    // wrong_password prefixes "Spatne-", unknown_database names a file not on the server, and
    // charset_without_conversion sets NEXT. Any other kind leaves the login unchanged.
    const QString kind = QString::fromLatin1(GetParam().name);
    ServerLogin login = server().login();
    if (kind == QLatin1String("unreachable"))
        login.address =
            DatabaseAddress::server(server().host(), FirebirdServer::freePort(), login.address.path());
    else if (kind == QLatin1String("wrong_password"))
        login.password = QStringLiteral("Spatne-") + login.password;
    else if (kind == QLatin1String("unknown_database"))
        login.address = server().address(QStringLiteral("zadna.fdb"));
    else if (kind == QLatin1String("charset_without_conversion"))
        login.charSet = QStringLiteral("NEXT");
    // History snapshot, used to prove that a failed connect adds nothing to it.
    const QStringList history = window->seznamHistorie();

    prompts.handleDialog(fillServerDialog(login));
    action("Akce_PripojitServer")->trigger();

    // Exactly one message box is expected for the failure.
    ASSERT_EQ(prompts.messages.size(), 1u);
    const QString text = prompts.messages.front().text;
    QString czech = QString::fromUtf8(GetParam().czech);
    czech.replace(QLatin1String("%1"), login.address.serverName())
        .replace(QLatin1String("%2"), login.address.path());
    // The Czech sentence, then the engine's own text where it has one.
    EXPECT_TRUE(text == czech || text.startsWith(czech + QStringLiteral("\r\n"))) << text.toStdString();
    // The pattern matches a LF preceded by something other than CR, so every line break must be CR
    // LF.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n")))) << "CR LF line ends";
    EXPECT_FALSE(text.contains(login.password));
    EXPECT_FALSE(window->pripojeni().isOpen());
    EXPECT_EQ(label("La_Soubor"), QString());
    EXPECT_EQ(log(), QString());
    EXPECT_EQ(tables(), QString());
    EXPECT_EQ(tableList(), QStringList());
    EXPECT_EQ(window->seznamHistorie(), history);
    EXPECT_TRUE(action("Akce_PripojitServer")->isEnabled());
    EXPECT_TRUE(action("Akce_PripojitDatabazi")->isEnabled());
}

// The lambda makes the case name the instance suffix, e.g.
// Cases/ServerWindowFailure.SaysWhyInCzechAndLeavesTheWindowAsItWas/wrong_password.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerWindowFailure,
    ::testing::Values(
        WindowFailure{"unreachable", "Server %1 není dostupný: nebyl nalezen, nepřijímá spojení nebo "
                                     "neodpověděl do 10 s."},
        WindowFailure{"wrong_password",
                      "Přihlášení na serveru %1 bylo odmítnuto: neznámý uživatel nebo chybné heslo."},
        WindowFailure{"unknown_database",
                      "Databáze „%2“ na serveru %1 nebyla nalezena nebo ji nelze otevřít."},
        WindowFailure{
            "charset_without_conversion",
            "Chyba připojení k databázi.\r\nText ve znakové sadě NEXT program neumí převádět; zvolte "
            "jinou, například UTF8."}),
    [](const ::testing::TestParamInfo<WindowFailure> &info) { return std::string(info.param.name); });

// The client's wire encryption is set for the whole process, so a window whose client offers none
// runs in a child process of this test, against a server that requires it.
TEST_F(ServerWindow, EncryptionTheServerRequiresIsNamedInTheChild)
{
    // This server requires wire encryption, while FIREBIRD points the child at a client root made
    // with the setting Disabled. The login reaches the child through environment variables.
    FirebirdServer::Options o;
    o.wireCrypt = QStringLiteral("Required");
    FirebirdServer encrypted(o);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), encrypted.clientRoot(QStringLiteral("Disabled")));
    env.insert(QStringLiteral("VELURION_TEST_SERVER_DB"), encrypted.database().toString());
    env.insert(QStringLiteral("VELURION_TEST_SERVER_USER"), encrypted.user());
    env.insert(QStringLiteral("VELURION_TEST_SERVER_PASSWORD"), encrypted.password());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child reruns this same test binary, filtered to ServerWindowChild.*. Merged channels let
    // the summary line checked below be read from one stream.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ServerWindowChild.*"), QStringLiteral("--bus=none")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // A skipped test is not counted as passed, so this check shows that the child test really ran.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

// Run only by the test above.
class ServerWindowChild : public WindowFixture
{
};

TEST_F(ServerWindowChild, EncryptionRequired)
{
    // Without the variables set, as in a normal run of the suite, the test does nothing.
    if (!qEnvironmentVariableIsSet("VELURION_TEST_SERVER_DB"))
        GTEST_SKIP() << "run by ServerWindow.EncryptionTheServerRequiresIsNamedInTheChild";
    ServerLogin login;
    login.address = DatabaseAddress::parse(qEnvironmentVariable("VELURION_TEST_SERVER_DB"));
    login.user = qEnvironmentVariable("VELURION_TEST_SERVER_USER");
    login.password = qEnvironmentVariable("VELURION_TEST_SERVER_PASSWORD");
    prompts.handleDialog(fillServerDialog(login));
    action("Akce_PripojitServer")->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u);
    const QString text = prompts.messages.front().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Server %1 vyžaduje šifrovaný přenos, který klient nenabízí "
                                               "(nastavení WireCrypt klienta).\r\n")
                                    .arg(login.address.serverName())))
        << text.toStdString();
    EXPECT_FALSE(window->pripojeni().isOpen());
    EXPECT_EQ(label("La_Soubor"), QString());
    EXPECT_EQ(log(), QString());
    // The first history entry is expected to read "none" and not the refused server's name.
    EXPECT_EQ(window->seznamHistorie().value(0), QStringLiteral("none"));
}

class ServerWindowWithKeychain : public ServerWindow
{
};

TEST_F(ServerWindowWithKeychain, StoredPasswordConnectsAndOneTheServerRefusesIsAskedForOnce)
{
    PasswordStore store;
    // If the store is unavailable, the assertion prints the reason it gives.
    ASSERT_TRUE(store.isAvailable()) << store.unavailableReason().toStdString();
    const ServerLogin login = ownDatabase();
    const QString name = login.address.toString();

    // Remembered when asked to, once the server took it.
    Seen seen;
    // remember is true here, and with a keychain the checkbox must be enabled.
    prompts.handleDialog(fillServerDialog(login, &seen, true));
    action("Akce_PripojitServer")->trigger();
    ASSERT_TRUE(window->pripojeni().isOpen()) << messageTexts().join('\n').toStdString();
    EXPECT_TRUE(seen.rememberEnabled);
    // After the server accepted the login, the store holds exactly this password.
    EXPECT_EQ(store.read(login.address, login.user), std::optional<QString>(login.password));

    // The history entry connects without asking.
    action("Akce_OdpojitDatabazi")->trigger();
    // Baseline count: connecting from the history must not show a dialog.
    const size_t dialogs = prompts.dialogs.size();
    child<QAction>("Menu_Hist1")->trigger();
    ASSERT_TRUE(window->pripojeni().isOpen()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(prompts.dialogs.size(), dialogs) << "no prompt for a stored password";
    EXPECT_EQ(label("La_Soubor"), name);

    // A stored password the server refuses is forgotten and asked for once, without an error box.
    action("Akce_OdpojitDatabazi")->trigger();
    // Stores a wrong password so the history connect is refused by the server.
    ASSERT_TRUE(store.store(login.address, login.user, QStringLiteral("Spatne-") + login.password));
    // The correct password is answered with remember set, so it replaces the refused one in the
    // store.
    prompts.handleDialog(answerPassword(login.password, &seen, true));
    child<QAction>("Menu_Hist1")->trigger();
    ASSERT_TRUE(window->pripojeni().isOpen()) << messageTexts().join('\n').toStdString();
    // Exactly one more dialog, the password dialog, and no message box.
    EXPECT_EQ(prompts.dialogs.size(), dialogs + 1);
    EXPECT_EQ(prompts.dialogs.back(), QStringLiteral("PasswordDialog"));
    EXPECT_TRUE(prompts.messages.empty()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(store.read(login.address, login.user), std::optional<QString>(login.password));

    // Refused again and not answered: the window stays disconnected, the wrong one is not kept.
    action("Akce_OdpojitDatabazi")->trigger();
    // Wrong again. This time nothing answers the dialog, which is still counted at dialogs + 2.
    ASSERT_TRUE(store.store(login.address, login.user, QStringLiteral("Spatne-") + login.password));
    child<QAction>("Menu_Hist1")->trigger();
    EXPECT_FALSE(window->pripojeni().isOpen());
    EXPECT_EQ(prompts.dialogs.size(), dialogs + 2);
    // The refused password is removed from the store and not replaced.
    EXPECT_FALSE(store.read(login.address, login.user).has_value());
    EXPECT_EQ(label("La_Soubor"), QString());

    EXPECT_EQ(filesHolding(programFolder.path(), login.password), QStringList());
    EXPECT_EQ(filesHolding(server().folder(), login.password), QStringList());
    // The session bus's files are also searched for the password.
    EXPECT_EQ(TestSupport::SessionBus::current()->filesHolding(login.password), QStringList());
    EXPECT_FALSE(log().contains(login.password));
    EXPECT_FALSE(messageTexts().join('\n').contains(login.password));
}
