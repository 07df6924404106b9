#pragma once

#include <QString>

class DatabaseError;

// The engine's errors a user meets most often (a stopped operation, a lock conflict, a broken
// key or check, an unknown table or column, a refused login, a database held by another program,
// a lost connection) get a Czech sentence, chosen by the engine's error codes and SQLSTATE.
namespace ErrorText {

// The Czech sentence for the error; empty for one the engine's text must explain alone.
QString czechLine(const DatabaseError &error);
// The Czech sentence on the first line, the engine's own text below it; the engine's text alone
// when there is no sentence for it, or when the text already starts with it.
QString explained(const DatabaseError &error);

} // namespace ErrorText
