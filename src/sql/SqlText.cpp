/*
 * Tracks line and column through text and finds the first NUL character, then builds the Czech
 * message naming that place. findEarlyEnd counts up to the NUL with advance, starting from the
 * position given for the text's first character.
 */
#include "sql/SqlText.h"

#include <QDir>

namespace SqlText {

Position advance(Position p, QStringView text)
{
    for (const QChar c : text) {
        if (c == u'\n') {
            if (!p.afterCr)
                ++p.line;
            p.column = 1;
            p.afterCr = false;
        } else if (c == u'\r') {
            ++p.line;
            p.column = 1;
            p.afterCr = true;
        } else {
            // The second half of a pair is no character of its own.
            if (!c.isLowSurrogate())
                ++p.column;
            p.afterCr = false;
        }
    }
    return p;
}

std::optional<Position> findEarlyEnd(QStringView text, Position from)
{
    const qsizetype at = text.indexOf(QChar(u'\0'));
    if (at < 0)
        return std::nullopt;
    // Only the text before the NUL is counted, so the result is the NUL's own position.
    return advance(from, text.first(at));
}

QString earlyEndMessage(const Position &position, const QString &where)
{
    const QString place =
        where.isEmpty() ? QStringLiteral("na řádku %1, ve sloupci %2").arg(position.line).arg(position.column)
                        : QStringLiteral("v souboru %1 na řádku %2, ve sloupci %3")
                              .arg(QDir::toNativeSeparators(where))
                              .arg(position.line)
                              .arg(position.column);
    return QStringLiteral("Text obsahuje znak NUL %1. Databáze by text příkazu v tom místě ukončila a "
                          "provedla jen jeho začátek, proto se nic nespustilo.")
        .arg(place);
}

} // namespace SqlText
