/*
 * Stores the editor tabs between runs as a JSON file holding a version, the current tab index and
 * an array of tabs. read() rejects anything that is not version 1 with a tabs array, throwing a
 * FileError built by damaged(). write() produces the same layout through AtomicFile and commits
 * it. moveAside() and remove() let the caller set a damaged file aside or drop it.
 */
#include "history/EditorTabsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "database/AtomicFile.h"
#include "database/Error.h"
#include "database/ProgramFolder.h"

namespace {

FileError damaged(const QString &path, const QString &why)
{
    return FileError(QStringLiteral("Text záložek z minulého spuštění nelze obnovit: soubor \"%1\" %2.")
                         .arg(QDir::toNativeSeparators(path), why),
                     path);
}

} // namespace

QString EditorTabsFile::defaultPath(const QString &folder)
{
    return programFilePath(folder, fileName());
}

bool EditorTabsFile::exists() const
{
    return QFileInfo::exists(m_path);
}

EditorTabsFile::State EditorTabsFile::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw damaged(m_path, QStringLiteral("nelze přečíst: ") + file.errorString());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        doc.object().value(QLatin1String("version")).toInt() != 1 ||
        !doc.object().value(QLatin1String("tabs")).isArray())
        throw damaged(m_path, QStringLiteral("je poškozený"));
    const QJsonObject root = doc.object();
    State state;
    // current is taken as stored; a missing value reads as 0.
    state.current = root.value(QLatin1String("current")).toInt();
    for (const QJsonValue &v : root.value(QLatin1String("tabs")).toArray()) {
        const QJsonObject o = v.toObject();
        // A tab must be an object with a string text; file is optional and reads as empty when
        // missing.
        if (!v.isObject() || !o.value(QLatin1String("text")).isString())
            throw damaged(m_path, QStringLiteral("je poškozený"));
        Tab tab;
        tab.file = o.value(QLatin1String("file")).toString();
        tab.text = o.value(QLatin1String("text")).toString();
        // Missing or negative line and index values both become 0.
        tab.line = qMax(0, o.value(QLatin1String("line")).toInt());
        tab.index = qMax(0, o.value(QLatin1String("index")).toInt());
        state.tabs.append(tab);
    }
    return state;
}

void EditorTabsFile::write(const State &state) const
{
    QJsonArray tabs;
    for (const Tab &t : state.tabs) {
        QJsonObject o;
        // An empty file path is left out, which read() turns back into an empty string.
        if (!t.file.isEmpty())
            o.insert(QLatin1String("file"), t.file);
        o.insert(QLatin1String("text"), t.text);
        o.insert(QLatin1String("line"), t.line);
        o.insert(QLatin1String("index"), t.index);
        tabs.append(o);
    }
    QJsonObject root;
    root.insert(QLatin1String("version"), 1);
    root.insert(QLatin1String("current"), state.current);
    root.insert(QLatin1String("tabs"), tabs);
    AtomicFile file(m_path, QStringLiteral("Soubor textu záložek"), AtomicFile::Access::Private);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    file.commit();
}

QString EditorTabsFile::moveAside() const
{
    const QString aside = m_path + QStringLiteral(".poskozeny");
    // Any earlier aside copy is removed first, since QFile::rename does not overwrite an existing
    // file.
    QFile::remove(aside);
    // Returns the new path, or an empty string when the rename failed.
    return QFile::rename(m_path, aside) ? aside : QString();
}

void EditorTabsFile::remove() const
{
    // The result is not checked, so a file that is already gone causes no error here.
    QFile::remove(m_path);
}
