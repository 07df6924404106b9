#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// A :name parameter of a statement: where it stands in the text and its name without the colon.
struct SqlParameter
{
    QString name;
    qsizetype start = 0;
    qsizetype end = 0;
};

// The :name parameters of one statement as the program binds them: outside literals, quoted names
// and comments (the lexer's Parameter tokens), and outside PSQL bodies, where :name is a variable
// of the routine. A module's DDL (CREATE, ALTER, RECREATE of a procedure, function, trigger or
// package) has none at all; EXECUTE BLOCK has them only before its AS, in the defaults of its
// input parameters.
QList<SqlParameter> sqlParameters(QStringView statement);

// The statement with each parameter replaced by "?", the engine's own marker.
QString withPlaceholders(QStringView statement, const QList<SqlParameter> &parameters);

// Each name once, in order of first use; names compare as unquoted SQL names do (any letter case).
QStringList distinctParameterNames(const QList<SqlParameter> &parameters);
