/*
 * Maps the engine's character-set numbers and names onto one static table and converts text
 * between Unicode and a set's bytes through Qt's string encoder and decoder. A CharacterSet is
 * only an index into that table, so it is cheap to copy and every accessor reads its row. Whether
 * each set converts is probed for all rows together and cached; encode and decode fall back to
 * UTF-8 for a set without a usable codec.
 */
#include "database/CharacterSet.h"

#include <vector>

#include <QStringDecoder>
#include <QStringEncoder>

#include "database/DatabaseError.h"

namespace {

// One row of the table: the engine's number, its name as the engine spells it, the bytes per
// character the table gives, the name passed to QStringDecoder and QStringEncoder, and whether
// text of the set is taken without conversion.
struct Entry
{
    unsigned id;
    const char *name;
    int bytesPerChar;
    const char *codec; // null: passes through, or Qt has no converter for it (NEXT, CYRL)
    bool passes;
};

// The engine's sets (RDB$CHARACTER_SETS) and the names ICU gives them. UTF8 comes first.
const Entry kSets[] = {
    {4, "UTF8", 4, nullptr, true},
    {0, "NONE", 1, nullptr, true},
    {1, "OCTETS", 1, nullptr, true},
    {2, "ASCII", 1, nullptr, true},
    {3, "UNICODE_FSS", 3, nullptr, true},
    {5, "SJIS_0208", 2, "Shift_JIS", false},
    {6, "EUCJ_0208", 2, "EUC-JP", false},
    {9, "DOS737", 1, "ibm-737", false},
    {10, "DOS437", 1, "IBM437", false},
    {11, "DOS850", 1, "IBM850", false},
    {12, "DOS865", 1, "IBM865", false},
    {13, "DOS860", 1, "IBM860", false},
    {14, "DOS863", 1, "IBM863", false},
    {15, "DOS775", 1, "IBM775", false},
    {16, "DOS858", 1, "ibm-858", false},
    {17, "DOS862", 1, "IBM862", false},
    {18, "DOS864", 1, "IBM864", false},
    {19, "NEXT", 1, nullptr, false},
    {21, "ISO8859_1", 1, "ISO-8859-1", false},
    {22, "ISO8859_2", 1, "ISO-8859-2", false},
    {23, "ISO8859_3", 1, "ISO-8859-3", false},
    {34, "ISO8859_4", 1, "ISO-8859-4", false},
    {35, "ISO8859_5", 1, "ISO-8859-5", false},
    {36, "ISO8859_6", 1, "ISO-8859-6", false},
    {37, "ISO8859_7", 1, "ISO-8859-7", false},
    {38, "ISO8859_8", 1, "ISO-8859-8", false},
    {39, "ISO8859_9", 1, "ISO-8859-9", false},
    {40, "ISO8859_13", 1, "ISO-8859-13", false},
    {44, "KSC_5601", 2, "EUC-KR", false},
    {45, "DOS852", 1, "IBM852", false},
    {46, "DOS857", 1, "IBM857", false},
    {47, "DOS861", 1, "IBM861", false},
    {48, "DOS866", 1, "IBM866", false},
    {49, "DOS869", 1, "ibm-869", false},
    {50, "CYRL", 1, nullptr, false},
    {51, "WIN1250", 1, "windows-1250", false},
    {52, "WIN1251", 1, "windows-1251", false},
    {53, "WIN1252", 1, "windows-1252", false},
    {54, "WIN1253", 1, "windows-1253", false},
    {55, "WIN1254", 1, "windows-1254", false},
    {56, "BIG_5", 2, "Big5", false},
    {57, "GB_2312", 2, "GB2312", false},
    {58, "WIN1255", 1, "windows-1255", false},
    {59, "WIN1256", 1, "windows-1256", false},
    {60, "WIN1257", 1, "windows-1257", false},
    {63, "KOI8R", 1, "KOI8-R", false},
    {64, "KOI8U", 1, "KOI8-U", false},
    {65, "WIN1258", 1, "windows-1258", false},
    {66, "TIS620", 1, "TIS-620", false},
    {67, "GBK", 2, "GBK", false},
    {68, "CP943C", 2, "ibm-943_P15A-2003", false},
    {69, "GB18030", 4, "GB18030", false},
};
// The numbers are not contiguous (7, 8 and 20 are absent, for example), so lookups scan the table
// rather than index it by number.
constexpr int kCount = int(sizeof kSets / sizeof kSets[0]);

// Whether this Qt converts the set: with ICU it does most, without it none but Latin-1.
bool qtConverts(const char *codec)
{
    // Both directions must be available, since the set is used both to encode statements and to
    // decode what comes back.
    return codec && QStringDecoder(codec).isValid() && QStringEncoder(codec).isValid();
}

} // namespace

// Index 0 is the UTF8 row, which is why the table has to keep UTF8 first.
CharacterSet::CharacterSet() : m_index(0) {}

std::optional<CharacterSet> CharacterSet::fromId(unsigned id)
{
    for (int i = 0; i < kCount; ++i) {
        if (kSets[i].id == id)
            return CharacterSet(i);
    }
    return std::nullopt;
}

std::optional<CharacterSet> CharacterSet::fromName(const QString &name)
{
    // Surrounding whitespace is dropped and case is ignored, so " win1250 " finds WIN1250.
    const QString wanted = name.trimmed();
    for (int i = 0; i < kCount; ++i) {
        if (wanted.compare(QLatin1String(kSets[i].name), Qt::CaseInsensitive) == 0)
            return CharacterSet(i);
    }
    return std::nullopt;
}

CharacterSet CharacterSet::ofStatements(const QString &connectionCharSet)
{
    const std::optional<CharacterSet> set = fromName(connectionCharSet);
    // Examples: NONE passes through and gives UTF8; WIN1250 gives WIN1250 when Qt can convert it;
    // NEXT has no codec, so it gives UTF8 as well.
    return set && !set->passesThrough() && set->isConvertible() ? *set : CharacterSet();
}

unsigned CharacterSet::id() const
{
    return kSets[m_index].id;
}

QString CharacterSet::name() const
{
    return QLatin1String(kSets[m_index].name);
}

int CharacterSet::bytesPerChar() const
{
    return kSets[m_index].bytesPerChar;
}

bool CharacterSet::passesThrough() const
{
    return kSets[m_index].passes;
}

bool CharacterSet::isConvertible() const
{
    if (passesThrough())
        return true;
    // Asked once per set: ICU opens a converter to answer.
    static const std::vector<bool> known = [] {
        std::vector<bool> k;
        for (const Entry &e : kSets)
            k.push_back(qtConverts(e.codec));
        return k;
    }();
    // The vector follows the table's order, so m_index picks this set's answer. It is filled on
    // the first call that gets past the pass-through check, and a function-local static is
    // initialised only once even when threads race.
    return known[size_t(m_index)];
}

const char *CharacterSet::codecName() const
{
    // Pass-through and unconvertible sets both give null, which sends encode and decode to plain
    // UTF-8.
    return passesThrough() || !isConvertible() ? nullptr : kSets[m_index].codec;
}

QByteArray CharacterSet::encode(const QString &text) const
{
    const char *codec = codecName();
    // Without a codec the text is written as UTF-8, and this includes sets such as NEXT that Qt
    // cannot convert.
    if (!codec)
        return text.toUtf8();
    QStringEncoder encoder(codec);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return bytes;
    // Find the first character without a code, for the message.
    for (qsizetype i = 0; i < text.size();) {
        // The whole text failed, so each character is encoded again with a fresh encoder to find
        // the first one without a code; a surrogate pair is tried as one character, and a lone
        // high surrogate at the end as one unit.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QStringEncoder one(codec);
        (void)QByteArray(one.encode(QStringView(text).mid(i, n)));
        if (one.hasError())
            throw DatabaseError(QStringLiteral("Znak „%1“ nelze zapsat ve znakové sadě %2 spojení.")
                                    .arg(text.mid(i, n), name()));
        i += n;
    }
    // Reached only if every character encodes on its own while the whole text did not.
    throw DatabaseError(QStringLiteral("Text nelze zapsat ve znakové sadě %1 spojení.").arg(name()));
}

QString CharacterSet::decode(const char *data, qsizetype size) const
{
    const char *codec = codecName();
    if (!codec)
        return QString::fromUtf8(data, size);
    QStringDecoder decoder(codec);
    return decoder.decode(QByteArrayView(data, size));
}

QString CharacterSet::decode(const char *text) const
{
    // A null pointer gives an empty QString; otherwise the text ends at its first zero byte.
    return text ? decode(text, qsizetype(qstrlen(text))) : QString();
}
