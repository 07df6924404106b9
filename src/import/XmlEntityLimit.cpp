/*
 * Works out how many characters an XML document grows to once its internal entities are expanded,
 * without the parser building that text. declaredEntities reads the internal entity declarations
 * from the DTD. Expansion turns each of them into an expanded length, following nested references
 * and storing each result. Counter then scans the raw bytes and, for each named reference in text,
 * adds its expansion minus the bytes of the reference itself. expandedXmlSize runs these steps in
 * order and rewinds the device after each pass.
 */
#include "import/XmlEntityLimit.h"

#include <optional>
#include <utility>

#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

// The ceiling of xmlExpansionLimit: 64 times the file size reaches it at 4 Mi bytes (64 × 4 Mi =
// 256 Mi).
constexpr qint64 kMaxExpansion = qint64(256) * 1024 * 1024;
// stopAbove is checked only between blocks, so the total returned can exceed it by what one block
// adds.
constexpr qint64 kBlock = 64 * 1024;

// The internal entities the document declares, name to replacement text, as the parser reads
// them from its prolog.
QHash<QString, QString> declaredEntities(QIODevice &device, int &perEntityLimit)
{
    QHash<QString, QString> values;
    QXmlStreamReader reader(&device);
    // The reader's per-entity limit is passed to Expansion, so an entity the parser would refuse
    // can be counted as nothing.
    perEntityLimit = reader.entityExpansionLimit();
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::DTD) {
            for (const QXmlStreamEntityDeclaration &e : reader.entityDeclarations()) {
                // Only internal entities carry replacement text; those with a system or public id
                // are left out.
                if (e.systemId().isEmpty() && e.publicId().isEmpty())
                    values.insert(e.name().toString(), e.value().toString());
            }
            break;
        }
        // Declarations live only in the DTD, so the scan ends at it, at the first element, or at a
        // parse error.
        if (t == QXmlStreamReader::StartElement || t == QXmlStreamReader::Invalid)
            break;
    }
    return values;
}

class Expansion
{
public:
    Expansion(QHash<QString, QString> values, int perEntityLimit)
        : m_values(std::move(values)), m_limit(perEntityLimit)
    {
    }

    bool isEmpty() const { return m_values.isEmpty(); }

    // Characters the reference of the entity stands for; 0 for what the parser will refuse.
    qint64 length(const QString &name)
    {
        // Results are stored, so an entity that is referenced many times or nested deeply is
        // measured only once.
        const auto known = m_lengths.constFind(name);
        if (known != m_lengths.constEnd())
            return *known;
        const auto value = m_values.constFind(name);
        // m_open holds the entities on the current recursion path; meeting one of them again means
        // a reference cycle, and the recursion ends there.
        if (value == m_values.constEnd() || m_open.contains(name))
            return 0;
        m_open.insert(name);
        qint64 n = 0;
        const QString &text = *value;
        // The scan stops once n passes the limit. Example: for the value "&a;&a;", where a
        // measures 10, n becomes 20.
        for (qsizetype i = 0; i < text.size() && n <= m_limit; ++i) {
            // A '&' with no later ';' counts as one plain character.
            const qsizetype end = text.at(i) == QLatin1Char('&') ? text.indexOf(QLatin1Char(';'), i + 1) : -1;
            if (end < 0) {
                ++n;
                continue;
            }
            const QString inner = text.mid(i + 1, end - i - 1);
            // A declared name adds its measured length. Any other reference, such as a character
            // or predefined one, counts as one character for the whole "&…;".
            n += m_values.contains(inner) ? length(inner) : 1;
            i = end;
        }
        m_open.remove(name);
        // That 0 is stored as well, so outer entities that refer to this one add nothing for it.
        if (n > m_limit)
            n = 0;
        m_lengths.insert(name, n);
        return n;
    }

private:
    QHash<QString, QString> m_values;
    QHash<QString, qint64> m_lengths;
    QSet<QString> m_open;
    qint64 m_limit;
};

// Walks the document's bytes (UTF-16 turned into UTF-8 first): counts them and adds what each
// entity reference outside comments, CDATA and processing instructions expands to.
class Counter
{
public:
    explicit Counter(Expansion &expansion) : m_expansion(expansion) {}

    qint64 total() const { return m_total; }

    void feed(const QByteArray &bytes)
    {
        for (const char c : bytes) {
            ++m_total;
            step(c);
        }
    }

private:
    // Less, Bang, BangDash and CDataOpen are partial matches of "<!--", "<![CDATA[" and "<?".
    enum class State { Text, Less, Bang, BangDash, CDataOpen, Comment, CData, Instruction, Reference };

    void step(char c)
    {
        switch (m_state) {
        case State::Text:
            if (c == '&') {
                m_state = State::Reference;
                m_name.clear();
            } else if (c == '<') {
                m_state = State::Less;
            }
            return;
        case State::Less:
            // A '<' not followed by '!' or '?' is ordinary markup. The byte is stepped again in
            // Text, so that a '&' or '<' is not lost.
            m_state = c == '!' ? State::Bang : c == '?' ? State::Instruction : State::Text;
            if (m_state == State::Text)
                step(c);
            return;
        case State::Bang:
            m_matched = 0;
            // m_matched restarts here: CDataOpen uses it as its position in "CDATA[", and Comment
            // uses it as its count of dashes.
            m_state = c == '-' ? State::BangDash : c == '[' ? State::CDataOpen : State::Text;
            if (m_state == State::Text)
                step(c);
            return;
        case State::BangDash:
            m_matched = 0;
            m_state = c == '-' ? State::Comment : State::Text;
            if (m_state == State::Text)
                step(c);
            return;
        case State::CDataOpen: {
            static const char kOpen[] = "CDATA[";
            // Each byte must match the next character of "CDATA[", and the sixth match enters
            // CData.
            if (c != kOpen[m_matched]) {
                m_state = State::Text;
                step(c);
            } else if (++m_matched == 6) {
                m_state = State::CData;
                m_matched = 0;
            }
            return;
        }
        case State::Comment:
            // Ends at "-->".
            if (c == '>' && m_matched >= 2)
                m_state = State::Text;
            // The count changes after the '>' test. For "-->": '-' gives 1, the next '-' gives 2,
            // then '>' sees 2 and ends the comment.
            m_matched = c == '-' ? m_matched + 1 : 0;
            return;
        case State::CData:
            // Ends at "]]>".
            if (c == '>' && m_matched >= 2)
                m_state = State::Text;
            m_matched = c == ']' ? m_matched + 1 : 0;
            return;
        case State::Instruction:
            // m_matched is 1 only directly after a '?', so "?>" ends the instruction.
            if (c == '>' && m_matched > 0)
                m_state = State::Text;
            m_matched = c == '?' ? 1 : 0;
            return;
        case State::Reference:
            // Numeric references and empty names add only their bytes. A named reference replaces
            // its name.size() + 2 bytes with its expanded length. Example: "&x;" with x measured
            // at 1000 adds 1000 − 3.
            if (c == ';') {
                m_state = State::Text;
                if (!m_name.isEmpty() && m_name.at(0) != '#')
                    m_total += m_expansion.length(QString::fromUtf8(m_name)) - (m_name.size() + 2);
            } else if (c == '<' || c == '&' || c == '"' || c == '\'' ||
                       static_cast<unsigned char>(c) <= ' ' || m_name.size() > 255) {
                // A byte that cannot be part of a name, or a name longer than 255 bytes, ends the
                // reference without expansion; the byte is stepped again in Text.
                m_state = State::Text;
                step(c);
            } else {
                m_name += c;
            }
            return;
        }
    }

    Expansion &m_expansion;
    State m_state = State::Text;
    int m_matched = 0;
    QByteArray m_name;
    qint64 m_total = 0;
};

} // namespace

qint64 xmlExpansionLimit(qint64 fileSize)
{
    // Example: a 1000-byte file may expand to 64 000 characters. An empty file counts as 1 byte,
    // which gives 64.
    return qMin(64 * qMax<qint64>(fileSize, 1), kMaxExpansion);
}

qint64 expandedXmlSize(QIODevice &device, qint64 stopAbove)
{
    int perEntityLimit = 0;
    // This first pass reads only the prolog. It moves the device, which is why the seek back
    // follows.
    QHash<QString, QString> entities = declaredEntities(device, perEntityLimit);
    Expansion expansion(std::move(entities), perEntityLimit);
    device.seek(0);
    // Without internal entities nothing expands, so the byte count is the answer and no scan is
    // made.
    if (expansion.isEmpty())
        return device.size();

    Counter counter(expansion);
    QByteArray block = device.read(kBlock);
    // The markup of UTF-16 is found in its UTF-8 form.
    std::optional<QStringDecoder> utf16;
    // The decoder is kept across blocks, so a character split between two blocks is still joined.
    if (block.startsWith("\xFF\xFE") || block.startsWith(QByteArray("<\0", 2)))
        utf16.emplace(QStringDecoder::Utf16LE);
    else if (block.startsWith("\xFE\xFF") || block.startsWith(QByteArray("\0<", 2)))
        utf16.emplace(QStringDecoder::Utf16BE);
    // Once the count passes stopAbove, the rest of the document is left unread.
    while (!block.isEmpty() && counter.total() <= stopAbove) {
        counter.feed(utf16 ? QString(utf16->decode(block)).toUtf8() : block);
        block = device.read(kBlock);
    }
    device.seek(0);
    return counter.total();
}
