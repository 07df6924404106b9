#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Checks of SQL text before any of it goes to the engine.
namespace SqlText {

// A place in a text: line and column from 1, the column counted in characters. afterCr: the
// character before was a carriage return, so a line feed here ends no further line.
struct Position
{
    qint64 line = 1;
    qint64 column = 1;
    bool afterCr = false;
};

// The position just past text that starts at from; lines end at LF, CR LF or CR.
Position advance(Position from, QStringView text);

// Where the engine would take the text to end early: the first NUL character (the engine reads
// statement text up to the first zero byte, so "DELETE FROM P<NUL> WHERE …" would delete every
// row). Nothing when the text has none. from: the position of the text's first character.
std::optional<Position> findEarlyEnd(QStringView text, Position from = {});

// The user's words for it: "Text obsahuje znak NUL na řádku 3, ve sloupci 14 …"; where names the
// file when there is one.
QString earlyEndMessage(const Position &position, const QString &where = QString());

} // namespace SqlText
