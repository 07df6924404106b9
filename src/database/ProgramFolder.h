#pragma once

#include <QString>

// The path of one of the program's own files: in folder (the program's folder, beside the
// settings file) when it is a writable folder, otherwise in the user's data folder, which is
// created.
QString programFilePath(const QString &folder, const QString &fileName);
