#pragma once

#include <QString>

// One statement of a script as the splitter cut it out of the editor's text.
struct ScriptStatement
{
    enum class Kind {
        Sql,            // sent to the engine
        Ddl,            // sent to the engine; committed at once while AUTODDL is on
        SetTerm,        // SET TERM: argument is the terminator in force from here on
        Commit,         // COMMIT [WORK] [RETAIN [SNAPSHOT]]
        Rollback,       // ROLLBACK [WORK] [RETAIN]; a rollback to a savepoint is Sql
        AutoDdl,        // SET AUTODDL: argument "ON", "OFF", or empty to switch over
        SetTransaction, // SET TRANSACTION …: ends the transaction as isql does and starts one with it
        KeepTranParams, // SET KEEP_TRAN_PARAMS: argument "ON", "OFF", or empty to switch over
        Ignored,        // a command of isql that changes nothing in the database; note says which
        Exit,           // EXIT: ends the script and commits
        Quit,           // QUIT: ends the script and rolls back since the last commit
        SetNames,       // SET NAMES: argument is the character set, which says how the file is read
        Input,          // INPUT: argument is the file name, whose statements come next in its place
        Refused,        // cannot be run on an open connection; note says why
    };

    Kind kind = Kind::Sql;
    QString text;           // from its first character that is not blank or comment, trailing blanks cut
    int line = 0;           // line of that first character
    int start = 0;          // offset of that first character
    int end = 0;            // offset just past the text
    int terminatorEnd = 0;  // offset just past the terminator (end of the input when it has none)
    bool terminated = true; // false for a last statement left without its terminator
    QString argument;
    QString note; // the user's words for an ignored or refused command, or how a file is read
    QString file; // the file the statement is read from; empty for the editor's text
};
