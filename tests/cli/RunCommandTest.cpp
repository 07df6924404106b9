#include "cli/RunCommand.h"

#include "cli/CommandLine.h"
#include "database/Connection.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// A script as Firebird users keep them: domains, tables, a generator, a trigger and procedures
// between SET TERM lines, an execute block, inserts with terminators inside literals and
// comments, a rolled back part, a view and a comment.
const char kStoreScript[] = R"sql(/* Sklad: domény, tabulky, generátor, procedura, trigger, pohled. */
SET NAMES UTF8;
SET SQL DIALECT 3;

CREATE DOMAIN D_ID AS INTEGER NOT NULL;
CREATE DOMAIN D_NAZEV AS VARCHAR(40) CHARACTER SET UTF8 DEFAULT 'bez názvu';
CREATE DOMAIN D_CENA AS NUMERIC(10, 2) CHECK (VALUE >= 0);

CREATE TABLE KATEGORIE (
    ID D_ID PRIMARY KEY,
    NAZEV D_NAZEV
);

CREATE TABLE ZBOZI (
    ID D_ID PRIMARY KEY,
    KATEGORIE_ID INTEGER REFERENCES KATEGORIE (ID),
    NAZEV D_NAZEV,
    CENA D_CENA,
    POZNAMKA VARCHAR(100), -- may hold ';' and quotes
    ZMENENO TIMESTAMP
);

CREATE GENERATOR GEN_ZBOZI;
SET GENERATOR GEN_ZBOZI TO 100;

SET TERM ^ ;

CREATE TRIGGER ZBOZI_BI FOR ZBOZI ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL OR NEW.ID = 0) THEN
    NEW.ID = GEN_ID(GEN_ZBOZI, 1); -- numbered by the generator; not the end
  NEW.ZMENENO = '2024-01-02 03:04:05';
END^

CREATE PROCEDURE ZDRAZIT (KATEGORIE INTEGER, O NUMERIC(10, 2))
RETURNS (POCET INTEGER) AS
BEGIN
  UPDATE ZBOZI SET CENA = CENA + :O WHERE KATEGORIE_ID = :KATEGORIE;
  POCET = ROW_COUNT;
  SUSPEND;
END^

SET TERM ; ^

INSERT INTO KATEGORIE VALUES (1, 'Nářadí');
INSERT INTO KATEGORIE VALUES (2, 'Barvy; laky');
INSERT INTO KATEGORIE (ID) VALUES (3);
COMMIT;

INSERT INTO ZBOZI (ID, KATEGORIE_ID, NAZEV, CENA, POZNAMKA) VALUES (0, 1, 'Kladivo', 199.90, 'it''s /* not */ -- a comment');
INSERT INTO ZBOZI (ID, KATEGORIE_ID, NAZEV, CENA, POZNAMKA) VALUES (0, 1, 'Pilka', 249.50, q'{a;b}');
INSERT INTO ZBOZI (ID, KATEGORIE_ID, NAZEV, CENA) VALUES (0, 2, 'Žluťoučká barva', 89.00);
INSERT INTO ZBOZI (ID, KATEGORIE_ID, CENA) VALUES (7, 3, 0);
COMMIT;

INSERT INTO ZBOZI (ID, KATEGORIE_ID, NAZEV, CENA) VALUES (0, 2, 'Vrácené zpět', 1);
ROLLBACK;

SELECT POCET FROM ZDRAZIT(1, 10.05);
UPDATE ZBOZI SET POZNAMKA = 'tab' || ASCII_CHAR(9) || 'nový
řádek' WHERE ID = 7;

SET TERM !! ;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 3) DO
  BEGIN
    INSERT INTO ZBOZI (ID, KATEGORIE_ID, NAZEV, CENA) VALUES (0, 3, 'Šroub ' || :I, 1.5);
    I = I + 1;
  END
END!!
SET TERM ; !!

CREATE VIEW ZBOZI_V (NAZEV, KATEGORIE, CENA) AS
  SELECT Z.NAZEV, K.NAZEV, Z.CENA
  FROM ZBOZI Z JOIN KATEGORIE K ON K.ID = Z.KATEGORIE_ID;

COMMENT ON TABLE ZBOZI IS 'Zboží; na skladě';
SELECT NAZEV, KATEGORIE FROM ZBOZI_V ORDER BY NAZEV;
COMMIT;
)sql";

// Everything the script leaves, read by isql.
const char kDataQueries[] = "SET LIST ON;\n"
                            "SELECT * FROM KATEGORIE ORDER BY ID;\n"
                            "SELECT * FROM ZBOZI ORDER BY ID;\n"
                            "SELECT * FROM ZBOZI_V ORDER BY NAZEV;\n"
                            "SELECT GEN_ID(GEN_ZBOZI, 0) AS GENERATOR FROM RDB$DATABASE;\n";

struct Outcome
{
    int code = -1;
    QString out;
    QString err;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

Outcome runProcess(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(300000)) << program.toStdString();
    Outcome o;
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

QString isqlPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
}

// isql's listing of the database, without the lines that name the file.
QString catalogue(const QString &database)
{
    const Outcome o =
        runProcess(isqlPath(), {QStringLiteral("-x"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                QStringLiteral("-user"), QStringLiteral("SYSDBA"), database});
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    QStringList lines = o.out.split(QLatin1Char('\n'));
    lines.removeIf([&](const QString &line) { return line.contains(database); });
    return lines.join(QLatin1Char('\n'));
}

QString data(const QString &database, const QString &queries)
{
    const Outcome o =
        runProcess(isqlPath(), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"),
                                queries, database});
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
    return o.out;
}

class RunCommand : public ::testing::Test
{
protected:
    void SetUp() override { RegionalSettings::setCurrent(TestSupport::czech()); }

    QString path(const QString &name) const { return m_db.folder() + QLatin1Char('/') + name; }

    Outcome run(const QStringList &args)
    {
        QByteArray out, err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        Outcome o;
        o.code = runCommand(args, outStream, errStream);
        outStream.flush();
        errStream.flush();
        o.out = QString::fromUtf8(out);
        o.err = QString::fromUtf8(err);
        return o;
    }

    Outcome runScript(const QByteArray &script)
    {
        writeFile(path(QStringLiteral("script.sql")), script);
        return run({QStringLiteral("run"), m_db.path(), path(QStringLiteral("script.sql"))});
    }

    QList<QStringList> rows(const QString &table) { return TestSupport::tableRows(m_db.connection(), table); }

    TestSupport::TempDatabase m_db{{QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, "
                                                   "NAME VARCHAR(40), PRICE NUMERIC(10, 2), SOLD DATE)")}};
};

TEST_F(RunCommand, LeavesTheDatabaseAsIsqlLeavesIt)
{
    ASSERT_FALSE(isqlPath().isEmpty()) << "isql-fb is needed for this test and was not found on PATH";
    TestSupport::TempDatabase byIsql({}, QStringLiteral("isql.fdb"));
    TestSupport::TempDatabase byRun({}, QStringLiteral("run.fdb"));
    // Other processes open the files.
    byIsql.connection().close();
    byRun.connection().close();
    const QString script = byIsql.folder() + QStringLiteral("/store.sql");
    const QString queries = byIsql.folder() + QStringLiteral("/data.sql");
    writeFile(script, kStoreScript);
    writeFile(queries, kDataQueries);

    const Outcome isql =
        runProcess(isqlPath(), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"),
                                script, byIsql.path()});
    ASSERT_EQ(isql.code, 0) << isql.err.toStdString();
    ASSERT_TRUE(isql.err.isEmpty()) << isql.err.toStdString();

    const Outcome run =
        runProcess(QStringLiteral(VELURION_CLI_PATH), {QStringLiteral("run"), byRun.path(), script});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("POCET\n2\n\n"
                                      "NAZEV\tKATEGORIE\n"
                                      "Kladivo\tNářadí\n"
                                      "Pilka\tNářadí\n"
                                      "bez názvu\tbez názvu\n"
                                      "Šroub 0\tbez názvu\n"
                                      "Šroub 1\tbez názvu\n"
                                      "Šroub 2\tbez názvu\n"
                                      "Žluťoučká barva\tBarvy; laky\n"));
    const QStringList log = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 34) << run.err.toStdString();
    EXPECT_TRUE(log.at(0).startsWith(QStringLiteral("Příkaz 1 (řádek 2): Příkaz SET NAMES se přeskakuje")));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Příkaz 6 \\(řádek 9\\): \\d+ ms$")).match(log.at(5)).hasMatch())
        << log.at(5).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Příkaz 32 \\(řádek 80\\): \\d+ ms, načteno záznamů: 7$"))
                    .match(log.at(31))
                    .hasMatch())
        << log.at(31).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Příkaz 14 \\(řádek 45\\): \\d+ ms, změněno záznamů: 1$"))
                    .match(log.at(13))
                    .hasMatch())
        << log.at(13).toStdString();
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Skript proběhl bez chyby (příkazů: 33,")));

    const QString expectedCatalogue = catalogue(byIsql.path());
    EXPECT_TRUE(expectedCatalogue.contains(QLatin1String("ALTER PROCEDURE ZDRAZIT")));
    EXPECT_TRUE(expectedCatalogue.contains(QLatin1String("CREATE TRIGGER ZBOZI_BI")));
    EXPECT_EQ(catalogue(byRun.path()), expectedCatalogue);
    const QString expectedData = data(byIsql.path(), queries);
    EXPECT_TRUE(expectedData.contains(QStringLiteral("Žluťoučká barva")));
    EXPECT_FALSE(expectedData.contains(QStringLiteral("Vrácené zpět")));
    EXPECT_EQ(data(byRun.path(), queries), expectedData);
}

TEST_F(RunCommand, StopsAtTheFirstErrorWithItsNumberLineAndMessage)
{
    const Outcome o = runScript("INSERT INTO T (ID, NAME) VALUES (1, 'a');\n"
                                "COMMIT;\n"
                                "INSERT INTO T (ID, NAME) VALUES (2, 'b');\n"
                                "\n"
                                "-- the duplicate\n"
                                "INSERT INTO T (ID, NAME)\n"
                                "  VALUES (1, 'again');\n"
                                "INSERT INTO T (ID, NAME) VALUES (3, 'c');\n");
    EXPECT_EQ(o.code, kExitError);
    EXPECT_TRUE(o.err.contains(QStringLiteral("Příkaz 3 (řádek 3): ")));
    EXPECT_FALSE(o.err.contains(QStringLiteral("Příkaz 4 (")));
    EXPECT_TRUE(o.err.contains(QStringLiteral("Chyba v příkazu 4 (řádek 6):\n")));
    EXPECT_TRUE(o.err.contains(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint")))
        << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(QStringLiteral("Změny od posledního potvrzení byly vráceny zpět.")));
    EXPECT_TRUE(o.out.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("T")), (QList<QStringList>{{"1", "a", "<null>", "<null>"}}));
}

TEST_F(RunCommand, RecordsAreTabSeparatedFieldTexts)
{
    const Outcome o =
        runScript("INSERT INTO T VALUES (1, 'tab' || ASCII_CHAR(9) || 'and' || ASCII_CHAR(13) || "
                  "ASCII_CHAR(10) || 'line \\ end', 1234.5, '2024-03-05');\n"
                  "INSERT INTO T (ID) VALUES (2);\n"
                  "SELECT ID, NAME, PRICE, SOLD AS \"A\tB\" FROM T ORDER BY ID;\n"
                  "SELECT COUNT(*) AS N FROM T WHERE ID > 5;\n"
                  "DELETE FROM T WHERE ID = 2");
    ASSERT_EQ(o.code, kExitSuccess) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("ID\tNAME\tPRICE\tA\\tB\n"
                                    "1\ttab\\tand\\r\\nline \\\\ end\t1234,5\t05.03.2024\n"
                                    "2\t\t\t\n"
                                    "\n"
                                    "N\n"
                                    "0\n"));
    EXPECT_EQ(rows(QStringLiteral("T")).size(), 1);
}

TEST_F(RunCommand, ReadsUtf8WithOrWithoutMarkAndWindows1250)
{
    const QString text = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");
    const QByteArray insert = "INSERT INTO T (ID, NAME) VALUES (1, '%1');";
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", QString::fromLatin1(insert).arg(text).toUtf8()},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + QString::fromLatin1(insert).arg(text).toUtf8()},
        {"Windows-1250",
         QByteArray(insert).replace("%1", "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl "
                                          "\xEF\xE1"
                                          "belsk\xE9 \xF3"
                                          "dy")},
    };
    for (const auto &c : cases) {
        m_db.exec({QStringLiteral("DELETE FROM T")});
        const Outcome o = runScript(c.bytes);
        ASSERT_EQ(o.code, kExitSuccess) << c.name << ": " << o.err.toStdString();
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("Příkaz 1 (řádek 1): "))) << c.name;
        EXPECT_EQ(rows(QStringLiteral("T")), (QList<QStringList>{{"1", text, "<null>", "<null>"}})) << c.name;
    }
}

TEST_F(RunCommand, WrongUsageAndAMissingFileTouchNoDatabase)
{
    const QString missing = path(QStringLiteral("chybi.fdb"));
    const QString script = path(QStringLiteral("script.sql"));
    writeFile(script, "INSERT INTO T (ID) VALUES (1);");
    for (const QStringList &args :
         {QStringList{"run"}, QStringList{"run", missing}, QStringList{"run", missing, script, "navic"},
          QStringList{"run", missing, script, "--format", "csv"}}) {
        const Outcome o = run(args);
        EXPECT_EQ(o.code, kExitUsage) << args.join(' ').toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("velurion-cli --help"))) << o.err.toStdString();
        EXPECT_FALSE(o.err.contains(QStringLiteral("připojení")));
    }
    Outcome o = run({"run", missing, path(QStringLiteral("nic.sql"))});
    EXPECT_EQ(o.code, kExitError);
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("Chyba: Soubor skriptu "))) << o.err.toStdString();
    o = run({"run", missing, script});
    EXPECT_EQ(o.code, kExitError);
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("Chyba připojení k databázi.\n"))) << o.err.toStdString();
    EXPECT_TRUE(rows(QStringLiteral("T")).isEmpty());

    o = run({"--help"});
    EXPECT_TRUE(o.out.contains(QStringLiteral("Příklad: velurion-cli run ")));
}

TEST(EscapeField, BackslashTabAndLineBreaks)
{
    EXPECT_EQ(escapeField(QStringLiteral("a\tb\nc\rd\\e")), QStringLiteral("a\\tb\\nc\\rd\\\\e"));
    EXPECT_EQ(escapeField(QStringLiteral("žádné")), QStringLiteral("žádné"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
