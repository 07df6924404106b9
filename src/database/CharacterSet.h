#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A character set of the engine: its number and name, the bytes a character takes, and the
// conversion of its text to and from Unicode. The layer holds text as UTF-8; text of a set that
// is not UTF-8 (WIN1250, ISO8859_2, DOS852, …) is converted where it enters and leaves.
class CharacterSet
{
public:
    // UTF8.
    CharacterSet();
    // nullopt for a number or name the engine does not have; names compare without case.
    static std::optional<CharacterSet> fromId(unsigned id);
    static std::optional<CharacterSet> fromName(const QString &name);
    // What a connection of the set (lc_ctype) writes its statements in and reads the names the
    // engine reports in: the set itself, or UTF-8 where text passes through (NONE, OCTETS).
    // UTF8 for an unknown name.
    static CharacterSet ofStatements(const QString &connectionCharSet);

    unsigned id() const;
    QString name() const;
    int bytesPerChar() const;

    // Text the layer takes as it is: UTF-8 already (UTF8, UNICODE_FSS, ASCII), or bytes left
    // alone (NONE, OCTETS).
    bool passesThrough() const;
    // Whether the program can convert text of the set: it passes through, or Qt knows the set.
    bool isConvertible() const;
    // The set's name for QStringDecoder and QStringEncoder; null where it passes through or
    // Qt has none.
    const char *codecName() const;

    // Text in the set (UTF-8 where it passes through). Throws DatabaseError naming the first
    // character the set has no code for.
    QByteArray encode(const QString &text) const;
    // Text of the set; bytes that are not text of it become replacement characters.
    QString decode(const char *data, qsizetype size) const;
    QString decode(const char *text) const;

private:
    explicit CharacterSet(int index) : m_index(index) {}

    int m_index; // in the table of sets
};
