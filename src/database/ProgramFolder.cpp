/*
 * Puts the file in folder when folder is a writable directory, and otherwise in the application
 * data location, which is made first.
 */
#include "database/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString programFilePath(const QString &folder, const QString &fileName)
{
    const QFileInfo here(folder);
    if (here.isDir() && here.isWritable())
        return QDir(folder).filePath(fileName);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return QDir(data).filePath(fileName);
}
