#pragma once

#include <QString>
#include <QVector>

// The text of the SQL tabs kept from one run of the program to the next, in a JSON file beside the
// settings file (or in the user's data folder when the program folder is not writable):
// {"version": 1, "current": tab, "tabs": [{"file": ..., "text": ..., "line": n, "index": n}]}.
// A tab holding a file keeps its file's name (the text is read from the file again); any other
// keeps its text. Written through AtomicFile, so a failure leaves the old file whole.
class EditorTabsFile
{
public:
    struct Tab
    {
        QString file; // empty: the text below is the tab's
        QString text;
        int line = 0; // the caret
        int index = 0;
    };
    struct State
    {
        int current = 0;
        QVector<Tab> tabs;
    };

    static QString fileName() { return QStringLiteral("velurion-editory.json"); }
    static QString defaultPath(const QString &folder);

    explicit EditorTabsFile(const QString &path) : m_path(path) {}
    QString path() const { return m_path; }

    bool exists() const;
    // Throws FileError when the file cannot be read or is not what write() makes.
    State read() const;
    // Throws FileError; the old file stays as it was.
    void write(const State &state) const;
    // A damaged file is moved aside (to path + ".poskozeny"), so it is neither read again nor lost.
    QString moveAside() const;
    void remove() const;

private:
    QString m_path;
};
