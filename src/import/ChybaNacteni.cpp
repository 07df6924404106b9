/*
 * Keeps the message as QString and as runtime_error text, with line, column and record.
 */
#include "import/ChybaNacteni.h"

ChybaNacteni::ChybaNacteni(const QString &zprava, qint64 radek, qint64 sloupec, int zaznam)
    : std::runtime_error(zprava.toStdString()), m_zprava(zprava), m_radek(radek), m_sloupec(sloupec),
      m_zaznam(zaznam)
{
}
