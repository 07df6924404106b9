#pragma once

#include <QString>

// Whether anyone holds a database file, asked before it is deleted or replaced (Linux lets a file
// be deleted under the process that has it open).
enum class DatabaseFileState {
    Free,        // an attachment of our own succeeded and was the only one
    NotDatabase, // the engine finds no database of its own in the file: nobody can hold it as one
    InUse        // another process or attachment has it, or the answer is not sure
};

DatabaseFileState databaseFileState(const QString &path, const QString &user, const QString &password);
