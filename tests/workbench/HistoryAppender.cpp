// Appends to a statement history as a window of its own would: PATH NAME COUNT adds COUNT
// statements "select NAME-i" spread over four databases. For the test of two processes at once.
#include "workbench/StatementHistory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4)
        return 2;
    StatementHistory history(a[1]);
    const int count = a[3].toInt();
    try {
        for (int i = 0; i < count; ++i)
            history.append(QStringLiteral("db%1").arg(i % 4),
                           QStringLiteral("select '%1-%2' from rdb$database").arg(a[2]).arg(i),
                           QDateTime::currentDateTime());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
