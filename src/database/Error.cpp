/*
 * Turns any caught exception into the user's text, testing the most specific type first.
 */
#include "database/Error.h"

#include <new>

#include "database/DatabaseError.h"
#include "database/ErrorText.h"

QString errorMessage(const std::exception &e)
{
    // DatabaseError is tested before Error because it derives from it and would otherwise lose its
    // Czech line.
    if (const auto *engine = dynamic_cast<const DatabaseError *>(&e))
        return ErrorText::explained(*engine);
    if (const auto *own = dynamic_cast<const Error *>(&e))
        return own->message();
    if (dynamic_cast<const std::bad_alloc *>(&e) || dynamic_cast<const std::length_error *>(&e))
        return QStringLiteral("Nedostatek paměti.");
    return QString::fromUtf8(e.what());
}

QString currentErrorMessage()
{
    // Rethrowing the handled exception lets the catch clauses sort it by type.
    try {
        throw;
    } catch (const std::exception &e) {
        return errorMessage(e);
    } catch (...) {
        return QStringLiteral("Neznámá chyba.");
    }
}
