#include "database/Error.h"

QString errorMessage(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Error *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

QString currentErrorMessage()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return errorMessage(e);
    } catch (...) {
        return QStringLiteral("Neznámá chyba.");
    }
}
