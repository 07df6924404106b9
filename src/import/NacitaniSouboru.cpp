/*
 * Loads records into a MemoryDataset, either from an XML document whose root children are records,
 * or from a tab-separated text file whose first line is a header. Both loaders check the path and
 * open the file first. Then they validate as much as they can before adding anything: XML is
 * checked for entity expansion and parsed whole into ZaznamXML values, and a seekable TSV file is
 * scanned line by line for UTF-8 and field counts against the layout RozlozeniSouboru derives.
 * Each record then goes through PripravaZaznamu, which fills a one-row scratch table and copies it
 * into the target only once the required fields are set. A DatabaseError raised by a record is
 * rethrown as a LoadError carrying its line and 1-based record number.
 */
#include "import/NacitaniSouboru.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include "database/ControlsSuspension.h"
#include "database/DatabaseError.h"
#include "database/FieldText.h"
#include "database/MemoryDataset.h"
#include "import/LoadError.h"
#include "import/XmlEntityLimit.h"

#include "export/XmlNames.h"

namespace {

// A line longer than this is refused rather than exhausting memory.
constexpr qint64 kMaxDelkaRadku = qint64(256) * 1024 * 1024;
// Read size shared by the line reader and the UTF-8 scanner: 64 KiB per read.
constexpr qint64 kBlok = 64 * 1024;

// Only ASCII a to z are raised, so name matching ignores case for those letters alone; "čas"
// becomes "čAS".
QString VelkaPismenaAZ(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

// Only space, tab, CR and LF count, the whitespace XML knows; an empty string counts as
// whitespace.
bool JenBileZnaky(const QString &s)
{
    for (QChar c : s)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
            c != QLatin1Char('\n'))
            return false;
    return true;
}

// A missing path and a directory get the same "not found" message, before any open is tried.
void OveritSoubor(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        throw LoadError(QStringLiteral("Soubor nebyl nalezen."));
}

// A file that vanished after OveritSoubor still gets the "not found" message; any other failure
// carries the device's error text.
void OtevritSoubor(QFile &soubor)
{
    if (!soubor.open(QIODevice::ReadOnly)) {
        if (!soubor.exists())
            throw LoadError(QStringLiteral("Soubor nebyl nalezen."));
        throw LoadError(QStringLiteral("Soubor nelze otevřít: %1").arg(soubor.errorString()));
    }
}

// Builds one record in a one-row scratch table first, so that a refused value or a missing
// required value never leaves a half-filled record in the target.
class PripravaZaznamu
{
public:
    // The scratch table has the target's field definitions and exactly one row, row 0, which every
    // record reuses.
    explicit PripravaZaznamu(MemoryDataset &tabulka)
        : m_tabulka(tabulka), m_rs(tabulka.settings()), m_pomocna(tabulka.fieldDefs())
    {
        m_pomocna.appendNullRow();
    }

    // Must run before each record: otherwise values of the previous record would stay in columns
    // the new one leaves unset.
    void zacit()
    {
        for (int c = 0; c < m_pomocna.columnCount(); ++c)
            m_pomocna.column(c).setNull(0);
    }
    // Converts a text by the column's definition and the target's regional settings; a parse error
    // thrown here reaches the loader's catch and becomes a LoadError.
    void text(int col, const QString &text)
    {
        const FieldDef &def = m_pomocna.def(col);
        if (isBinaryType(def.type)) {
            // Bytes come as the export writes them: two hexadecimal digits each.
            const std::optional<QByteArray> bytes = FieldText::fromHex(QStringView(text).trimmed());
            if (!bytes)
                throw DatabaseError(
                    QStringLiteral("Hodnota pole %1 nejsou bajty zapsané šestnáctkově (dvě číslice na bajt).")
                        .arg(def.name));
            FieldText::store(m_pomocna, 0, col, Value::fromBytes(*bytes), m_rs);
            return;
        }
        FieldText::store(m_pomocna, 0, col, FieldText::parse(text, def, m_rs), m_rs);
    }
    // Used for the id column, which gets the record number instead of text.
    void cislo(int col, int n) { FieldText::store(m_pomocna, 0, col, Value::fromInt(n), m_rs); }
    // The required check runs before append, so a refused record adds no row to the target; the
    // row is filled column by column from the scratch row and then posted.
    void ulozit()
    {
        for (int c = 0; c < m_pomocna.columnCount(); ++c)
            if (m_pomocna.def(c).required && m_pomocna.column(c).isNull(0))
                throw DatabaseError(
                    QStringLiteral("Pole \"%1\" musí mít hodnotu.").arg(m_pomocna.def(c).name));
        const int row = m_tabulka.append();
        for (int c = 0; c < m_pomocna.columnCount(); ++c)
            m_tabulka.setValue(row, c, FieldText::value(m_pomocna, 0, c));
        m_tabulka.post();
    }

private:
    MemoryDataset &m_tabulka;
    const RegionalSettings &m_rs;
    ColumnTable m_pomocna;
};

QString ChybaZaznamu(int zaznam, qint64 radek, const DatabaseError &e)
{
    return QStringLiteral("Záznam č. %1 (řádek %2) nelze načíst: %3").arg(zaznam).arg(radek).arg(e.message());
}

// One record of the XML document as parsed: whether the record node has any child node, and
// the column assignments in document order (a later one for the same column wins).
struct ZaznamXML
{
    // Line of the record's start tag, or of the non-element node that formed the record.
    qint64 radek = 0;
    // Stays false for a record that is a bare text, comment or other non-element node of the root,
    // and for an empty record element.
    bool maPotomky = false;
    std::vector<std::pair<int, QString>> hodnoty;
};

// Where the first byte sequence that is not UTF-8 begins: line and column from 1, or line 0
// when every byte is in place. The device is read from its start.
std::pair<qint64, qint64> prvniChybaUtf8(QIODevice &zdroj)
{
    // Rewinds, so the device must be seekable; the caller checks that.
    zdroj.seek(0);
    qint64 radek = 1;
    qint64 sloupec = 1;
    int zbyva = 0;           // continuation bytes still expected
    // After E0, ED, F0 and F4 the first continuation byte has a narrower range, which by the UTF-8
    // rules refuses overlong forms, surrogates and values above U+10FFFF; later continuation bytes
    // reset to 80 to BF.
    unsigned char od = 0x80; // the range the next continuation byte must fall in
    unsigned char az = 0xBF;
    // An error inside a multi-byte sequence is reported at the column where the sequence began,
    // not at the bad continuation byte.
    qint64 zacatekRadek = 1; // where the sequence being read began
    qint64 zacatekSloupec = 1;
    bool poCR = false;
    for (QByteArray blok = zdroj.read(kBlok); !blok.isEmpty(); blok = zdroj.read(kBlok)) {
        for (const char znak : blok) {
            const auto b = static_cast<unsigned char>(znak);
            if (zbyva > 0) {
                if (b < od || b > az)
                    return {zacatekRadek, zacatekSloupec};
                od = 0x80;
                az = 0xBF;
                // The column advances once per complete sequence, so a multi-byte character counts
                // as one column.
                if (--zbyva == 0)
                    ++sloupec;
                continue;
            }
            zacatekRadek = radek;
            zacatekSloupec = sloupec;
            if (b < 0x80) {
                // An LF straight after a CR belongs to the same line break the CR already counted,
                // so CR LF, lone CR and lone LF each end one line.
                if (b == '\n' && !poCR) {
                    ++radek;
                    sloupec = 1;
                } else if (b == '\r') {
                    ++radek;
                    sloupec = 1;
                } else if (b != '\n') {
                    ++sloupec;
                }
                poCR = b == '\r';
                continue;
            }
            poCR = false;
            if (b >= 0xC2 && b <= 0xDF) {
                zbyva = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                zbyva = 2;
                od = b == 0xE0 ? 0xA0 : 0x80;
                az = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                zbyva = 3;
                od = b == 0xF0 ? 0x90 : 0x80;
                az = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                // Bytes 80 to C1 and F5 to FF cannot start a sequence; the position just saved is
                // where this byte stands.
                return {radek, sloupec};
            }
        }
    }
    return {zbyva > 0 ? zacatekRadek : 0, zacatekSloupec};
}

class CteniXML
{
public:
    // Namespace processing is off so qualifiedName is the element name exactly as written, prefix
    // included.
    CteniXML(const MemoryDataset &tabulka, QIODevice &zdroj)
        : m_tabulka(tabulka), m_zdroj(zdroj), m_reader(&zdroj)
    {
        m_reader.setNamespaceProcessing(false);
        // Columns are grouped by their name raised with VelkaPismenaAZ; the id column is left out,
        // so the document can never set it.
        for (int c = 0; c < tabulka.fieldCount(); ++c)
            if (!JeSloupecId(tabulka.field(c).name))
                m_sloupce[VelkaPismenaAZ(tabulka.field(c).name)].append(c);
    }

    // Depth 0 is outside the root, 1 is inside it; each child node of the root that is not
    // whitespace text becomes one record, and only element children are read for fields.
    std::vector<ZaznamXML> precist()
    {
        int hloubka = 0;
        bool textVKoreni = false;
        while (!m_reader.atEnd()) {
            const QXmlStreamReader::TokenType t = m_reader.readNext();
            // An invalid token ends the loop; the error it carries is reported below.
            if (t == QXmlStreamReader::Invalid)
                break;
            if (t == QXmlStreamReader::StartDocument || t == QXmlStreamReader::EndDocument ||
                t == QXmlStreamReader::DTD)
                continue;
            const bool jenMezery =
                t == QXmlStreamReader::Characters && !m_reader.isCDATA() && m_reader.isWhitespace();
            if (hloubka == 1) {
                // Consecutive text pieces (split at references) form one node.
                const bool text = t == QXmlStreamReader::Characters && !m_reader.isCDATA();
                // The record element is consumed by prectiZaznam up to its end tag, so the loop
                // stays at depth 1.
                if (t == QXmlStreamReader::StartElement) {
                    m_zaznamy.push_back(ZaznamXML{m_reader.lineNumber(), false, {}});
                    ++hloubka;
                    prectiZaznam();
                    --hloubka;
                } else if (t == QXmlStreamReader::EndElement) {
                    // End of the root element: further tokens at depth 0 are outside any root.
                    hloubka = 0;
                } else if (!(text && (textVKoreni || jenMezery))) {
                    m_zaznamy.push_back(ZaznamXML{m_reader.lineNumber(), false, {}});
                }
                // Stays true through a run of text pieces once any piece holds more than
                // whitespace, so a run split at references forms one record; any non-text token
                // clears it.
                textVKoreni = text && (textVKoreni || !jenMezery);
            } else if (t == QXmlStreamReader::StartElement) {
                hloubka = 1;
            }
        }
        if (m_reader.hasError()) {
            qint64 radek = m_reader.lineNumber();
            qint64 sloupec = m_reader.columnNumber();
            // The parser decodes ahead of where it reads: a byte that is not UTF-8 is reported
            // where the parser stood, not where the byte is.
            if (m_reader.errorString() ==
                    QCoreApplication::translate("QXmlStream", "Encountered incorrectly encoded content.") &&
                !m_zdroj.isSequential()) {
                const auto [r, s] = prvniChybaUtf8(m_zdroj);
                if (r > 0) {
                    radek = r;
                    sloupec = s;
                }
            }
            throw LoadError(QStringLiteral("Soubor není platný XML dokument (řádek %1, sloupec %2): %3")
                                .arg(radek)
                                .arg(sloupec)
                                .arg(m_reader.errorString()),
                            radek, sloupec);
        }
        // The records are moved out, so one CteniXML serves one call.
        return std::move(m_zaznamy);
    }

private:
    // Reads the children of a record element up to its end tag.
    void prectiZaznam()
    {
        // The record was pushed by precist just before this call; z stays valid because nothing is
        // pushed while the record is read.
        ZaznamXML &z = m_zaznamy.back();
        while (!m_reader.atEnd()) {
            const QXmlStreamReader::TokenType t = m_reader.readNext();
            if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndElement)
                return;
            if (t == QXmlStreamReader::Characters && !m_reader.isCDATA() && m_reader.isWhitespace())
                continue;
            // Any child node other than whitespace text, a comment included, marks the record as
            // having children, which later decides whether it gets an id.
            z.maPotomky = true;
            if (t == QXmlStreamReader::StartElement) {
                // Looked up before the field is read, since prectiPole moves the reader past the
                // element.
                const QVector<int> *sloupce = sloupceProNazev(m_reader.qualifiedName().toString());
                QString hodnota;
                const bool ma = prectiPole(hodnota);
                // A parse error inside a field stops the record; precist then reports it.
                if (m_reader.hasError())
                    return;
                // A field with no value node, empty or only whitespace, assigns nothing and its
                // column stays null; an unknown name is read and dropped; one name may set several
                // columns of the same raised name.
                if (ma && sloupce)
                    for (int c : *sloupce)
                        z.hodnoty.emplace_back(c, hodnota);
            }
        }
    }

    // Reads a field element up to its end tag; the value is that of its first child node.
    // Text made only of whitespace forms no node, as pieces split at references form one.
    bool prectiPole(QString &hodnota)
    {
        bool ma = false;
        QString beh;
        int hloubka = 0;
        // Closes a run of text pieces: it becomes the value only if no value exists yet and it
        // holds more than whitespace. For example "  " followed by a comment gives the comment's
        // text as value.
        const auto ukoncitBeh = [&] {
            if (!ma && !JenBileZnaky(beh)) {
                ma = true;
                hodnota = beh;
            }
            beh.clear();
        };
        while (!m_reader.atEnd()) {
            const QXmlStreamReader::TokenType t = m_reader.readNext();
            if (t == QXmlStreamReader::Invalid)
                return false;
            const bool text = t == QXmlStreamReader::Characters && !m_reader.isCDATA();
            if (hloubka == 0 && text) {
                // Once a value is found, later text is not gathered.
                if (!ma)
                    beh += m_reader.text();
                continue;
            }
            if (hloubka == 0)
                ukoncitBeh();
            if (t == QXmlStreamReader::StartElement) {
                // A nested element as the first node gives an empty value; its content is skipped
                // by depth counting.
                if (hloubka == 0 && !ma) {
                    ma = true;
                    hodnota.clear();
                }
                ++hloubka;
                continue;
            }
            if (t == QXmlStreamReader::EndElement) {
                // The field's own end tag ends the read; an end tag at depth above 0 only closes a
                // nested element.
                if (hloubka == 0)
                    return ma;
                --hloubka;
                continue;
            }
            // Nodes inside nested elements and every node after the first value are ignored.
            if (hloubka > 0 || ma)
                continue;
            // Reached by CDATA and comments at depth 0: their text is the value as it stands,
            // whitespace included, since only plain text runs are tested for whitespace.
            if (t == QXmlStreamReader::Characters || t == QXmlStreamReader::Comment) {
                ma = true;
                hodnota = m_reader.text().toString();
            } else if (t == QXmlStreamReader::ProcessingInstruction) {
                ma = true;
                hodnota = m_reader.processingInstructionData().toString();
            } else if (t == QXmlStreamReader::EntityReference) {
                ma = true;
                hodnota.clear();
            }
        }
        // Reached only when input ends before the end tag; the reader's error is then reported by
        // precist.
        return false;
    }

    // Results are cached by the name as written, misses as an empty vector, so each distinct tag
    // name is decoded and looked up once; nullptr means no column takes it.
    const QVector<int> *sloupceProNazev(const QString &nazev)
    {
        auto it = m_podleNazvu.find(nazev);
        if (it == m_podleNazvu.end()) {
            const auto s = m_sloupce.constFind(VelkaPismenaAZ(decodeXmlName(nazev)));
            it = m_podleNazvu.insert(nazev, s == m_sloupce.constEnd() ? QVector<int>() : *s);
        }
        return it->isEmpty() ? nullptr : &*it;
    }

    const MemoryDataset &m_tabulka;
    QIODevice &m_zdroj;
    QXmlStreamReader m_reader;
    QHash<QString, QVector<int>> m_sloupce;
    QHash<QString, QVector<int>> m_podleNazvu;
    std::vector<ZaznamXML> m_zaznamy;
};

// Reads lines ending in LF, CR LF or a lone CR, a block at a time, so one huge line costs no
// more than itself.
class CteniRadku
{
public:
    explicit CteniRadku(QFile &soubor) : m_soubor(soubor) {}

    // Number of the last line returned, counting from 1; 0 before the first call or after znovu.
    qint64 cisloRadku() const { return m_radek; }

    // Back to the first line.
    void znovu()
    {
        // Used for the second pass over a file; every piece of state, the pending CR included,
        // goes back to its start.
        m_soubor.seek(0);
        m_buf.clear();
        m_pozice = 0;
        m_radek = 0;
        m_poCR = false;
    }

    // Returns false at the end of the file. With keep false the line is skipped unread.
    bool dalsi(QByteArray &radek, bool keep = true)
    {
        radek.clear();
        // Set once any byte of this call is seen, so input ending without a line break still
        // yields its last line.
        bool neco = false;
        qint64 delka = 0;
        for (;;) {
            if (m_pozice >= m_buf.size()) {
                if (!naplnit()) {
                    if (neco)
                        ++m_radek;
                    return neco;
                }
            }
            neco = true;
            // A CR ended the previous line and the next byte is in this block: its LF belongs to
            // that break and is skipped.
            if (m_poCR) {
                m_poCR = false;
                if (m_buf[m_pozice] == '\n') {
                    ++m_pozice;
                    continue;
                }
            }
            const char *zac = m_buf.constData() + m_pozice;
            const qsizetype zbyva = m_buf.size() - m_pozice;
            qsizetype i = 0;
            while (i < zbyva && zac[i] != '\n' && zac[i] != '\r')
                ++i;
            // A skipped line too: one that never ends (a device, a pipe) must not be read for ever.
            delka += i;
            if (delka > kMaxDelkaRadku)
                throw LoadError(QStringLiteral("Řádek %1 je příliš dlouhý.").arg(m_radek + 1), m_radek + 1);
            if (keep)
                radek.append(zac, i);
            m_pozice += i;
            // A CR or LF was found: it is consumed and the line counted; a CR may still be
            // followed by an LF in the next call or next block.
            if (i < zbyva) {
                m_poCR = zac[i] == '\r';
                ++m_pozice;
                ++m_radek;
                return true;
            }
        }
    }

private:
    bool naplnit()
    {
        // Replaces the block whole; bytes of a line not yet returned were already appended to the
        // caller's line.
        m_buf = m_soubor.read(kBlok);
        m_pozice = 0;
        // An empty read is end of file unless the device reports an error, which is raised with
        // the line being read.
        if (m_buf.isEmpty() && m_soubor.error() != QFileDevice::NoError)
            throw LoadError(QStringLiteral("Soubor nelze přečíst: %1").arg(m_soubor.errorString()),
                            m_radek + 1);
        // A CR at the end of the previous block and an LF at the start of this one form one break.
        if (m_poCR && !m_buf.isEmpty() && m_buf[0] == '\n') {
            m_poCR = false;
            m_pozice = 1;
        }
        return m_pozice < m_buf.size();
    }

    QFile &m_soubor;
    QByteArray m_buf;
    qsizetype m_pozice = 0;
    qint64 m_radek = 0;
    bool m_poCR = false;
};

// Bytes up to 32, space and control characters, make a line blank; blank lines are never records
// but still count in line numbers.
bool JePrazdny(const QByteArray &radek)
{
    for (char c : radek)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

// "1 pole", "3 pole", "5 polí".
QString PocetPoli(qint64 n)
{
    return QStringLiteral("%1 %2").arg(n).arg(n >= 1 && n <= 4 ? QStringLiteral("pole")
                                                               : QStringLiteral("polí"));
}

// The layout the header line gives (see TsvLayout).
// firstFields: how many fields the first record line has (-1 when there is none).
TsvLayout RozlozeniSouboru(const QVector<FieldDef> &sloupce, QByteArray hlavicka, qint64 firstFields)
{
    const int pocet = int(sloupce.size());
    TsvLayout r;
    // Every column starts unfilled; the branches below decide each one.
    r.fieldOfColumn.fill(TsvLayout::kNothing, pocet);
    // A UTF-8 byte order mark is removed from the header only.
    if (hlavicka.startsWith("\xEF\xBB\xBF"))
        hlavicka.remove(0, 3);
    QStringDecoder dekoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QStringList nazvy = QString(dekoder.decode(hlavicka)).split(QLatin1Char('\t'));
    // Named, and the records carry the first column too: a header naming the columns over lines
    // of the layout (every column but the first) stays the layout.
    if (!dekoder.hasError() && nazvy.size() == pocet && firstFields == pocet) {
        // A name as written first, else the one column it names in any letter case of A to Z.
        QVector<int> polePodleNazvu(pocet, -1);
        bool vsechny = true;
        for (int f = 0; f < pocet && vsechny; ++f) {
            const QString nazev = nazvy.at(f).trimmed();
            int sloupec = -1;
            for (int c = 0; c < pocet && sloupec < 0; ++c)
                if (sloupce.at(c).name == nazev)
                    sloupec = c;
            // The case-insensitive match counts only when exactly one column fits; two candidates
            // leave the name unmatched.
            if (sloupec < 0) {
                int nalezeno = 0;
                for (int c = 0; c < pocet; ++c)
                    if (VelkaPismenaAZ(sloupce.at(c).name) == VelkaPismenaAZ(nazev)) {
                        sloupec = c;
                        ++nalezeno;
                    }
                if (nalezeno > 1)
                    sloupec = -1;
            }
            // An unknown name or two names for one column make the whole header unusable, and the
            // positional layout is taken.
            if (sloupec < 0 || polePodleNazvu[sloupec] >= 0)
                vsechny = false;
            else
                polePodleNazvu[sloupec] = f;
        }
        if (vsechny) {
            r.byName = true;
            r.fieldCount = pocet;
            // The id column always gets the record number; the field its name points to is read
            // but not used.
            for (int c = 0; c < pocet; ++c)
                r.fieldOfColumn[c] =
                    JeSloupecId(sloupce.at(c).name) ? TsvLayout::kRecordNumber : polePodleNazvu.at(c);
            return r;
        }
    }
    // Positional layout: field f goes to column f+1 and column 0 gets nothing. For columns id,
    // Jmeno, Vek: fieldCount 2, id gets the record number, Jmeno field 1, Vek field 2.
    r.fieldCount = std::max(0, pocet - 1);
    for (int c = 0; c < pocet; ++c)
        r.fieldOfColumn[c] = JeSloupecId(sloupce.at(c).name) ? TsvLayout::kRecordNumber
                             : c >= 1                        ? c - 1
                                                             : TsvLayout::kNothing;
    return r;
}

QString ChybaKodovani(qint64 radek)
{
    return QStringLiteral("Soubor není text v kódování UTF-8 (řádek %1).").arg(radek);
}

QString ChybaPoctuPoli(qint64 radek, qint64 poli, const TsvLayout &r, const QVector<FieldDef> &sloupce)
{
    // The named layout explains the limit by the header; the positional one lists the column names
    // and suggests writing a header.
    if (r.byName)
        return QStringLiteral("Řádek %1 má %2, ale první řádek souboru pojmenovává jen %3 (%4).")
            .arg(radek)
            .arg(PocetPoli(poli), PocetPoli(r.fieldCount), r.describe(sloupce));
    QStringList nazvy;
    for (const FieldDef &d : sloupce)
        nazvy << d.name;
    return QStringLiteral(
               "Řádek %1 má %2, ale soubor jich smí mít nejvýše %3: první pole patří do druhého "
               "sloupce tabulky (%4). Vynechte v souboru pole navíc, nebo do prvního řádku napište "
               "názvy všech sloupců tabulky (%5) oddělené tabulátorem; pole se pak přiřadí podle "
               "názvů.")
        .arg(radek)
        .arg(PocetPoli(poli))
        .arg(r.fieldCount)
        .arg(r.describe(sloupce), nazvy.join(QStringLiteral(", ")));
}

} // namespace

// True for exactly two characters i and d in any case: "id", "Id", "iD" and "ID".
bool JeSloupecId(const QString &nazev)
{
    return nazev.size() == 2 && (nazev[0] == QLatin1Char('i') || nazev[0] == QLatin1Char('I')) &&
           (nazev[1] == QLatin1Char('d') || nazev[1] == QLatin1Char('D'));
}

void NacistXML(MemoryDataset &tabulka, const QString &path)
{
    OveritSoubor(path);
    QFile soubor(path);
    OtevritSoubor(soubor);
    // Counted before the parser builds any of it.
    if (!soubor.isSequential()) {
        const qint64 mez = xmlExpansionLimit(soubor.size());
        if (expandedXmlSize(soubor, mez) > mez)
            throw LoadError(
                QStringLiteral("Soubor nelze načíst: jeho entity by se rozvinuly na více než %1 "
                               "znaků textu (nejvýše 64násobek velikosti souboru, nejvýše 256 MB).")
                    .arg(mez));
    }
    // The whole document is checked before the first record is added.
    const std::vector<ZaznamXML> zaznamy = CteniXML(tabulka, soubor).precist();
    // Parsing is done and all records are held in memory, so the file is no longer needed.
    soubor.close();

    int idSloupec = -1;
    for (int c = 0; c < tabulka.fieldCount() && idSloupec < 0; ++c)
        if (JeSloupecId(tabulka.field(c).name))
            idSloupec = c;

    // Kept alive until the last record is added or a LoadError leaves the function.
    ControlsSuspension pozastaveni(tabulka);
    PripravaZaznamu priprava(tabulka);
    // The record number advances for every record, numbered or not: records with children, then a
    // bare text node, then with children get ids 1 and 3.
    int n = 1;
    for (const ZaznamXML &z : zaznamy) {
        try {
            priprava.zacit();
            // The id is numbered only for a record that has some child node.
            if (idSloupec >= 0 && z.maPotomky)
                priprava.cislo(idSloupec, n);
            for (const auto &[col, text] : z.hodnoty)
                priprava.text(col, text);
            priprava.ulozit();
        } catch (const DatabaseError &e) {
            // The record's line is reported with column 0 and its 1-based record number.
            throw LoadError(ChybaZaznamu(n, z.radek, e), z.radek, 0, n);
        }
        ++n;
    }
}

void NacistCSV(MemoryDataset &tabulka, const QString &path, TsvLayout *layout)
{
    OveritSoubor(path);
    QFile soubor(path);
    OtevritSoubor(soubor);
    CteniRadku cteni(soubor);
    QByteArray hlavicka;
    // A file without even a header line loads nothing and leaves layout untouched.
    if (!cteni.dalsi(hlavicka))
        return;
    // The first record line says whether the file names its fields (see RozlozeniSouboru); from a
    // pipe it is kept to be loaded first.
    QByteArray prvni;
    qint64 prvniRadek = 0;
    // Blank lines are skipped; prvniRadek stays 0 when no record line exists.
    while (cteni.dalsi(prvni)) {
        if (!JePrazdny(prvni)) {
            prvniRadek = cteni.cisloRadku();
            break;
        }
    }
    const QVector<FieldDef> sloupce = tabulka.fieldDefs();
    const TsvLayout rozlozeni =
        RozlozeniSouboru(sloupce, hlavicka, prvniRadek > 0 ? prvni.count('\t') + 1 : -1);
    if (layout)
        *layout = rozlozeni;
    QByteArray radek;
    // A line the layout cannot hold whole is refused before any record is added: its values
    // would land in the wrong columns or be lost.
    if (!soubor.isSequential()) {
        cteni.znovu();
        cteni.dalsi(radek, false);
        int zaznam = 0;
        while (cteni.dalsi(radek)) {
            if (JePrazdny(radek))
                continue;
            // Counts non-blank lines only, giving the same record numbers as the loading pass.
            ++zaznam;
            if (!radek.isValidUtf8())
                throw LoadError(ChybaKodovani(cteni.cisloRadku()), cteni.cisloRadku(), 0, zaznam);
            const qint64 poli = radek.count('\t') + 1;
            // Fewer fields than fieldCount are accepted and leave the later columns null; more are
            // refused, since there is no column for them.
            if (poli > rozlozeni.fieldCount)
                throw LoadError(ChybaPoctuPoli(cteni.cisloRadku(), poli, rozlozeni, sloupce),
                                cteni.cisloRadku(), 0, zaznam);
        }
        cteni.znovu();
        cteni.dalsi(radek, false);
        // After the rewind the first record line is read again from the file, not taken from the
        // kept copy.
        prvniRadek = 0;
    }
    qint64 cislo = 0;
    // Hands out the kept first line once, with its line number, and then reads on from the file.
    const auto dalsi = [&] {
        if (prvniRadek > 0) {
            radek = prvni;
            cislo = prvniRadek;
            prvniRadek = 0;
            return true;
        }
        if (!cteni.dalsi(radek))
            return false;
        cislo = cteni.cisloRadku();
        return true;
    };

    ControlsSuspension pozastaveni(tabulka);
    PripravaZaznamu priprava(tabulka);
    int n = 0;
    while (dalsi()) {
        if (JePrazdny(radek))
            continue;
        // A new decoder for each line, so an error in one line is reported with that line's number
        // only.
        QStringDecoder dekoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = dekoder.decode(radek);
        if (dekoder.hasError())
            throw LoadError(ChybaKodovani(cislo), cislo, 0, n + 1);
        const QList<QStringView> hodnoty = QStringView(text).split(QLatin1Char('\t'));
        // Repeated here for sequential input, which had no prescan.
        if (hodnoty.size() > rozlozeni.fieldCount)
            throw LoadError(ChybaPoctuPoli(cislo, hodnoty.size(), rozlozeni, sloupce), cislo, 0, n + 1);
        try {
            priprava.zacit();
            for (int c = 0; c < sloupce.size(); ++c) {
                const int pole = rozlozeni.fieldOfColumn.at(c);
                // The id column gets the same 1-based number used in error messages.
                if (pole == TsvLayout::kRecordNumber)
                    priprava.cislo(c, n + 1);
                else if (pole >= 0 && pole < hodnoty.size())
                    priprava.text(c, hodnoty[pole].toString());
            }
            priprava.ulozit();
        } catch (const DatabaseError &e) {
            throw LoadError(ChybaZaznamu(n + 1, cislo, e), cislo, 0, n + 1);
        }
        ++n;
    }
}

QString TsvLayout::describe(const QVector<FieldDef> &columns) const
{
    QStringList parts;
    for (int c = 0; c < fieldOfColumn.size(); ++c) {
        // A column beyond the given definitions is named by its 1-based position.
        const QString name = c < columns.size() ? columns.at(c).name : QString::number(c + 1);
        const int field = fieldOfColumn.at(c);
        if (field == kRecordNumber)
            parts << QStringLiteral("%1 ← číslo záznamu").arg(name);
        else if (field == kNothing)
            parts << QStringLiteral("%1 zůstane prázdný").arg(name);
        else
            parts << QStringLiteral("%1 ← pole %2").arg(name).arg(field + 1);
    }
    return parts.join(QStringLiteral(", "));
}
