/*
 * An application object whose notify delivers each event and, when delivery throws, turns the
 * exception into one message for the handler or standard error and reports the event unhandled.
 */
#include "app/Aplikace.h"

#include "database/DatabaseError.h"

#include <cstdio>

Aplikace::Aplikace(int &argc, char **argv) : QApplication(argc, argv) {}

bool Aplikace::notify(QObject *receiver, QEvent *event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const DatabaseError &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Neznámá chyba.");
    }
    if (m_handler)
        m_handler(message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return false;
}
