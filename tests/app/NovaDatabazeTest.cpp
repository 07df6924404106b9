/*
 * Checks the new-database action through the window fixture. Each test presets the file the save
 * dialog returns and, where asked, the answer to the open question. It then triggers the action
 * and checks the recorded dialogs and messages, the file on disk, the connection state and the
 * history list. The cases are declining to open, replacing and opening an existing file, and a
 * path whose folders do not exist.
 */
#include "WindowFixture.h"

#include <QFile>
#include <QFileInfo>

class NovaDatabaze : public WindowFixture
{
protected:
    // Absolute path of a file inside the temporary program folder.
    QString path(const char *name) const { return programFolder.filePath(QString::fromLatin1(name)); }
};

TEST_F(NovaDatabaze, NameWithoutExtensionAndNoLeavesItClosed)
{
    // No extension is given, so the dialog's default suffix must yield kniha.fdb.
    prompts.chooseFile(path("kniha"));
    prompts.answerMessage(Prompts::No);
    action("Akce_NovaDatabaze")->trigger();
    ASSERT_EQ(prompts.fileDialogs.size(), 1u);
    const Prompts::FileDialog &d = prompts.fileDialogs[0].dialog;
    EXPECT_TRUE(prompts.fileDialogs[0].save);
    EXPECT_EQ(d.filter, QStringLiteral("Velurion|*.fdb"));
    EXPECT_EQ(d.fileName, QStringLiteral("nova_databaze"));
    EXPECT_EQ(d.defaultSuffix, QStringLiteral("fdb"));
    EXPECT_TRUE(d.overwritePrompt);

    EXPECT_TRUE(QFileInfo::exists(path("kniha.fdb")));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Nová databáze"));
    EXPECT_EQ(prompts.messages[0].heading, QStringLiteral("Soubor databáze byl vytvořen"));
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Chcete soubor otevřít?"));
    EXPECT_TRUE(prompts.messages[0].yesNo);
    EXPECT_FALSE(window->pripojeni().isOpen());
    // Declining leaves the first history entry as "none" and connecting still enabled.
    EXPECT_EQ(window->seznamHistorie().at(0), QStringLiteral("none"));
    EXPECT_TRUE(action("Akce_PripojitDatabazi")->isEnabled());
}

TEST_F(NovaDatabaze, ReplacingAFileAndOpeningIt)
{
    // A file that is not a database is written first, so the action must overwrite it. Exactly one
    // message means creating and opening raised no error.
    QFile old(path("stara.fdb"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a database");
    old.close();
    prompts.chooseFile(path("stara.fdb"));
    prompts.answerMessage(Prompts::Yes);
    action("Akce_NovaDatabaze")->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u) << prompts.messages.back().text.toStdString();
    EXPECT_TRUE(window->pripojeni().isOpen());
    EXPECT_EQ(window->seznamHistorie().at(0), path("stara.fdb"));
    EXPECT_TRUE(editor("SynEdit_tab")->textCrLf().startsWith(QStringLiteral("-- Databáze: stara.fdb")));
}

TEST_F(NovaDatabaze, CreationFailureIsReported)
{
    // The folders do not exist, so creation fails. An unaccented warning whose first line ends in
    // CRLF comes first, then the error message.
    prompts.chooseFile(path("chybi/slozka/x.fdb"));
    action("Akce_NovaDatabaze")->trigger();
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].heading, QStringLiteral("Pozor"));
    EXPECT_TRUE(
        prompts.messages[0].text.startsWith(QStringLiteral("Soubor databaze se nepodarilo zalozit.\r\n")));
    EXPECT_EQ(prompts.messages[1].heading, QStringLiteral("Chyba"));
    EXPECT_EQ(prompts.messages[1].text, QStringLiteral("Soubor databáze se nepodařilo vytvořit."));
    EXPECT_FALSE(window->pripojeni().isOpen());
}
