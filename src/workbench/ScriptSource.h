#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "workbench/ScriptSplitter.h"
#include "workbench/ScriptStatement.h"

class QTemporaryFile;

// The statements of a script, from the editor's text or a file, with the statements of each file
// an INPUT names in its place, as isql reads them:
// - a relative name is taken from the folder of the file that names it (the editor's text: the
//   folder given, else the current one, which the notes say); nesting goes 16 levels deep; a file
//   that would include itself is refused with the chain of files named;
// - the terminator SET TERM gives holds on in the file that included the one that gave it;
// - each file is read in the character set a SET NAMES at its top names (isql's scripts say it
//   so), else in the one of the file that included it, else as ScriptEncoding guesses; --charset
//   (Options::charSet) is for every file.
// Files are read piece by piece: a script of any size takes the memory of its longest statement,
// a statement longer than the engine takes is refused as soon as the reading passes its limit.
// check() reads the whole script once without running anything, so that one that cannot be read
// as a whole (a NUL, text not in its set, a file missing, a statement too long) is refused before
// its first statement runs. Errors are ScriptTextError, naming the file and the line.
class ScriptSource
{
public:
    static constexpr int kMaxNesting = 16;

    struct Options
    {
        QString charSet; // every file is read in it (velurion-cli --charset); empty: as each file says
        QString folder;  // the editor's text: where relative INPUT names are found; empty: the current folder
    };

    // A script file.
    ScriptSource(const QString &path, const Options &options);
    // The editor's text (a selection starts at origin).
    ScriptSource(const QString &text, const ScriptSplitter::Origin &origin, const Options &options);
    ~ScriptSource();

    // Reads everything once, then starts again from the top.
    void check();
    // The next statement; nothing at the end. The statements of an INPUT file carry its name in
    // file; INPUT and SET NAMES themselves come too, with a note, and change nothing in the
    // database.
    std::optional<ScriptStatement> next();

    // What the log says about the reading: files read as Windows-1250, INPUT names taken from the
    // current folder, a SET NAMES that --charset overrides.
    QStringList notes() const { return m_notes; }
    // The set the top file is read in, when --charset or its own SET NAMES says it; else empty.
    // Reads the top file's bytes once (check() then does not again); throws ScriptTextError.
    QString topCharSet();

private:
    struct Frame;
    struct Plan
    {
        QString charSet;
        bool declared = false; // named by --charset or SET NAMES, not guessed
        QString read;          // the file to read: the script itself, or a copy of what a pipe gave
    };

    void restart();
    void pushFile(const QString &path, const QString &inherited, const ScriptStatement *input);
    void fill(Frame &frame);
    Plan plan(const QString &path, const QString &inherited);
    Plan survey(const QString &path, const QString &inherited);
    void note(const QString &text);
    QString chain(const QString &last) const;
    void enter(ScriptStatement &s, Frame &frame);

    Options m_options;
    bool m_fromText = false;
    QString m_path;
    QString m_text;
    ScriptSplitter::Origin m_origin;
    bool m_checking = false;
    bool m_started = false; // restart() has run: the frames hold the reading
    std::vector<std::unique_ptr<Frame>> m_frames;
    std::map<QString, Plan> m_plans; // by the file's canonical path and the set it inherits
    std::vector<std::unique_ptr<QTemporaryFile>> m_copies;
    QStringList m_notes;
};
