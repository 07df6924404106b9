/*
 * Keeps the message both as QString and as runtime_error text.
 */
#include "import/ChybaImportu.h"

ChybaImportu::ChybaImportu(const QString &zprava, int zaznam)
    : std::runtime_error(zprava.toStdString()), m_zprava(zprava), m_zaznam(zaznam)
{
}
