/*
 * Delivers each event through QApplication::notify; an exception of any type becomes text through
 * currentErrorMessage, goes to the handler or standard error, and the event counts as unhandled.
 */
#include "app/Application.h"

#include "database/Error.h"

#include <cstdio>

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        message = currentErrorMessage();
    }
    if (m_handler)
        m_handler(message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return false;
}
