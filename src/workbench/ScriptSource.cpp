/*
 * Yields the statements of a script one at a time, from a file or from the editor's text, and
 * follows INPUT commands into the files they name. A stack of frames holds one scanner per script
 * being read, and each file frame also holds its own file and decoder. next() asks the innermost
 * scanner for a statement and, when it has none, fills it with a decoded chunk or pops the frame.
 * Before a file is opened, plan() and survey() read it once to choose a character set, caching the
 * result per canonical path and inherited set. check() reads everything once in checking mode to
 * report unreadable bytes by line, then rewinds.
 */
#include "workbench/ScriptSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "sql/SqlText.h"
#include "workbench/ScriptCommands.h"
#include "workbench/ScriptEncoding.h"
#include "workbench/ScriptError.h"
#include "workbench/ScriptScanner.h"

namespace {

// The first read is 64 KiB. fill() and survey() double it up to 64 * kChunk (4 MiB) while one
// statement goes on.
constexpr qint64 kChunk = 64 * 1024;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The limit shows in whole MB: 10 * 1024 * 1024 / (1024 * 1024) gives 10. An empty path means the
// editor's text, which has no file to name.
QString tooLong(int line, const QString &path)
{
    const QString limit = QStringLiteral("je delší než %1 MB, nejvíc, co databáze v jednom příkazu přijme.")
                              .arg(ScriptScanner::kMaxStatementBytes / (1024 * 1024));
    if (path.isEmpty())
        return QStringLiteral("Příkaz na řádku %1 ").arg(line) + limit;
    return QStringLiteral("Příkaz na řádku %1 souboru %2 ").arg(line).arg(shown(path)) + limit;
}

} // namespace

// One frame per script being read. The back of m_frames is the one read now.
struct ScriptSource::Frame
{
    QString path; // empty for the editor's text
    // Compared against the frames already open, so a file that includes itself is refused.
    QString canonical;
    QString folder;   // relative INPUT names start here
    QString charSet;  // what the file is read in
    QString declared; // the set a SET NAMES or --charset names, which INPUT files read in too
    std::unique_ptr<QFile> file;
    std::unique_ptr<ScriptEncoding::Decoder> decoder;
    // Each frame scans on its own. The terminator passes from the including frame when a frame is
    // pushed, and back to it when the frame is popped.
    ScriptScanner scanner;
    qint64 chunk = kChunk; // bytes read at a time, more while one statement goes on
    bool atTop = true;     // no statement for the engine yet
    // Counts lines only while checking, to report where undecodable bytes are.
    qint64 line = 1;       // of the next bytes read, while checking
    // Keeps a CR LF pair split across two chunks from counting as two lines.
    bool afterCr = false;
};

ScriptSource::ScriptSource(const QString &path, const Options &options) : m_options(options), m_path(path)
{
    // The set from the option is trimmed and uppercased once. survey() then compares and reports
    // it in that form.
    m_options.charSet = m_options.charSet.trimmed().toUpper();
}

ScriptSource::ScriptSource(const QString &text, const ScriptSplitter::Origin &origin, const Options &options)
    : m_options(options), m_fromText(true), m_text(text), m_origin(origin)
{
    m_options.charSet = m_options.charSet.trimmed().toUpper();
}

ScriptSource::~ScriptSource() = default;

// survey() can run again after check() and a restart, so each distinct note is kept only once.
void ScriptSource::note(const QString &text)
{
    if (!m_notes.contains(text))
        m_notes << text;
}

// m_checking makes fill() report decode errors by line. A failure clears the frames and resets the
// flag before it is rethrown. After success, restart() leaves the source at the top for next().
void ScriptSource::check()
{
    m_checking = true;
    try {
        if (m_fromText) {
            // For the editor's text, an early end of the text is reported before any statement is
            // read.
            if (const std::optional<SqlText::Position> at = SqlText::findEarlyEnd(m_text, {m_origin.line, 1}))
                throw ScriptTextError(SqlText::earlyEndMessage(*at));
        }
        restart();
        while (next()) {
        }
    } catch (...) {
        m_checking = false;
        m_frames.clear();
        throw;
    }
    m_checking = false;
    restart();
}

QString ScriptSource::topCharSet()
{
    if (m_fromText)
        return m_options.charSet;
    const Plan p = plan(m_path, QString());
    // A set that survey() guessed rather than found declared counts as none.
    return p.declared ? p.charSet : QString();
}

void ScriptSource::restart()
{
    // Marks the source as begun, so next() does not rewind it again.
    m_started = true;
    m_frames.clear();
    if (!m_fromText) {
        pushFile(m_path, QString(), nullptr);
        return;
    }
    auto frame = std::make_unique<Frame>();
    frame->folder = m_options.folder;
    // INPUT files from the editor's text read in the option's set, unless SET NAMES changes it
    // later.
    frame->declared = m_options.charSet;
    frame->scanner = ScriptScanner(m_origin.line, m_origin.offset, m_origin.terminator);
    frame->scanner.append(m_text);
    // The whole text is in the scanner and marked finished, so next() never calls fill() for this
    // frame.
    frame->scanner.finish();
    m_frames.push_back(std::move(frame));
}

// Names every open frame from the outermost, then the file being added. For example: "text editoru
// → a.sql → b.sql".
QString ScriptSource::chain(const QString &last) const
{
    QStringList names;
    for (const std::unique_ptr<Frame> &f : m_frames)
        names << (f->path.isEmpty() ? QStringLiteral("text editoru") : QFileInfo(f->path).fileName());
    names << QFileInfo(last).fileName();
    return names.join(QStringLiteral(" → "));
}

void ScriptSource::pushFile(const QString &path, const QString &inherited, const ScriptStatement *input)
{
    // Where the INPUT that names the file stands.
    QString by;
    // A top-level INPUT in the editor's text is located by its line alone. Any other INPUT is
    // located by the file of the frame it is read in.
    if (input) {
        by = input->file.isEmpty() && m_frames.size() == 1 && m_fromText
                 ? QStringLiteral("příkaz INPUT na řádku %1").arg(input->line)
                 : QStringLiteral("příkaz INPUT v souboru %1 na řádku %2")
                       .arg(shown(m_frames.back()->path))
                       .arg(input->line);
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        if (input)
            throw ScriptTextError(
                QStringLiteral("Soubor %1, který vkládá %2, neexistuje.").arg(shown(path), by));
        throw ScriptTextError(QStringLiteral("Soubor skriptu %1 neexistuje.").arg(shown(path)));
    }
    const QString canonical = info.canonicalFilePath();
    for (const std::unique_ptr<Frame> &f : m_frames) {
        if (f->canonical == canonical)
            throw ScriptTextError(
                QStringLiteral("Soubor %1, který vkládá %2, se už čte: skript by vkládal sám "
                               "sebe (%3).")
                    .arg(shown(path), by, chain(path)));
    }
    // The count is taken before the push, so at most kMaxNesting + 1 frames are ever open.
    if (int(m_frames.size()) > kMaxNesting)
        throw ScriptTextError(QStringLiteral("Soubor %1, který vkládá %2, by byl vnořen hlouběji než do %3 "
                                             "úrovní (%4).")
                                  .arg(shown(path), by)
                                  .arg(kMaxNesting)
                                  .arg(chain(path)));

    // The plan comes before the open: p.read can be a temporary copy, and p.charSet picks the
    // decoder.
    const Plan p = plan(path, inherited);
    auto frame = std::make_unique<Frame>();
    frame->path = path;
    frame->canonical = canonical;
    frame->folder = info.absolutePath();
    frame->charSet = p.charSet;
    frame->file = std::make_unique<QFile>(p.read);
    if (!frame->file->open(QIODevice::ReadOnly))
        throw ScriptTextError(QStringLiteral("Soubor skriptu %1 nelze otevřít: %2")
                                  .arg(shown(path), frame->file->errorString()));
    frame->decoder = std::make_unique<ScriptEncoding::Decoder>(p.charSet);
    // A file starts with the terminator in force where it is included. The outermost file starts
    // with ";".
    const QString terminator = m_frames.empty() ? QStringLiteral(";") : m_frames.back()->scanner.terminator();
    frame->scanner = ScriptScanner(1, 0, terminator);
    // Only a set named by the option, a header or the including script passes on to this file's
    // INPUTs. A guessed set does not.
    frame->declared = p.declared ? p.charSet : QString();
    m_frames.push_back(std::move(frame));
}

ScriptSource::Plan ScriptSource::plan(const QString &path, const QString &inherited)
{
    // The same file included under different inherited sets is surveyed once for each set.
    const QString key = QFileInfo(path).canonicalFilePath() + QLatin1Char('\n') + inherited;
    const auto known = m_plans.find(key);
    if (known != m_plans.end())
        return known->second;
    const Plan p = survey(path, inherited);
    m_plans.emplace(key, p);
    return p;
}

ScriptSource::Plan ScriptSource::survey(const QString &path, const QString &inherited)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw ScriptTextError(
            QStringLiteral("Soubor skriptu %1 nelze otevřít: %2").arg(shown(path), in.errorString()));
    // A pipe or a device gives its bytes once: they are kept in a file for the second reading.
    std::unique_ptr<QTemporaryFile> copy;
    // Anything that is not a regular file, such as a pipe, is copied while surveyed. The later
    // reading then uses the copy.
    if (!QFileInfo(path).isFile()) {
        copy = std::make_unique<QTemporaryFile>(
            QDir::temp().filePath(QStringLiteral("velurion-skript-XXXXXX.sql")));
        if (!copy->open())
            throw ScriptTextError(QStringLiteral("Kopii skriptu %1 nelze uložit do dočasné složky: %2")
                                      .arg(shown(path), copy->errorString()));
    }
    // What is copied is cut into statements as it comes, so that a pipe that never ends a statement
    // fills no disk: each byte counts as a character here.
    std::unique_ptr<ScriptScanner> guard = copy ? std::make_unique<ScriptScanner>() : nullptr;
    ScriptEncoding::Surveyor surveyor;
    qint64 size = kChunk;
    for (;;) {
        const QByteArray chunk = in.read(size);
        if (chunk.isEmpty())
            break;
        surveyor.add(chunk);
        if (copy && copy->write(chunk) != chunk.size())
            throw ScriptTextError(QStringLiteral("Kopii skriptu %1 nelze uložit do dočasné složky: %2")
                                      .arg(shown(path), copy->errorString()));
        if (guard) {
            guard->append(QString::fromLatin1(chunk.constData(), chunk.size()));
            try {
                // As in fill(): larger pieces while one statement goes on.
                size = qMin<qint64>(size * 2, 64 * kChunk);
                while (guard->next())
                    size = kChunk;
            } catch (const ScriptScanner::TooLong &e) {
                throw ScriptTextError(tooLong(e.line, path));
            }
        }
        // Refused in any case; /dev/zero ends here.
        if (surveyor.sawNul())
            break;
    }
    if (in.error() != QFileDevice::NoError)
        throw ScriptTextError(
            QStringLiteral("Soubor skriptu %1 nelze přečíst: %2").arg(shown(path), in.errorString()));
    const ScriptEncoding::Survey s = surveyor.finish();
    // The position reported comes from the UTF-8 reading when the bytes are valid UTF-8, otherwise
    // from the byte count.
    if (s.nul)
        throw ScriptTextError(SqlText::earlyEndMessage(s.utf8 ? s.nulUtf8 : s.nulBytes, shown(path)));

    Plan p;
    QString said; // what named the set
    // The set comes from the first source that names one: the --charset option, then SET NAMES at
    // the top of the file, then the including script's set. If none does, it is guessed.
    if (!m_options.charSet.isEmpty()) {
        p.charSet = m_options.charSet;
        said = QStringLiteral("přepínač --charset");
        if (!s.header.isEmpty() && s.header != p.charSet)
            note(QStringLiteral("Soubor %1 uvádí SET NAMES %2, čte se však ve znakové sadě %3 z přepínače "
                                "--charset.")
                     .arg(shown(path), s.header, p.charSet));
    } else if (!s.header.isEmpty()) {
        p.charSet = s.header;
        said = QStringLiteral("příkaz SET NAMES na jeho začátku");
    } else if (!inherited.isEmpty()) {
        p.charSet = inherited;
        said = QStringLiteral("příkaz SET NAMES skriptu, který jej vkládá");
    }
    if (!said.isEmpty()) {
        p.declared = true;
        if (!ScriptEncoding::isReadable(p.charSet))
            throw ScriptTextError(
                QStringLiteral("Znakovou sadu %1, kterou pro soubor %2 uvádí %3, program neumí "
                               "číst.")
                    .arg(p.charSet, shown(path), said));
        // A set read as UTF-8 is refused for bytes that are not valid UTF-8, with the first bad
        // line in the message.
        if (ScriptEncoding::readsAsUtf8(p.charSet) && !s.utf8)
            throw ScriptTextError(
                QStringLiteral("Soubor %1 nelze číst ve znakové sadě %2, kterou uvádí %3: na "
                               "řádku %4 jsou bajty, které v ní znaky nejsou.")
                    .arg(shown(path), p.charSet, said)
                    .arg(s.firstBadLine));
    } else if (const std::optional<QString> guessed = ScriptEncoding::guess(s)) {
        p.charSet = *guessed;
        // A note is added only when the guess is not UTF-8.
        if (p.charSet != ScriptEncoding::utf8())
            note(QStringLiteral("Soubor %1 není v kódování UTF-8; čte se jako Windows-1250.")
                     .arg(shown(path)));
    } else {
        // Neither the explicit sources nor the guess settled a set, so the reader is asked to name
        // one.
        throw ScriptTextError(
            QStringLiteral("Soubor %1 obsahuje text v UTF-8 i bajty, které znaky UTF-8 nejsou "
                           "(první na řádku %2). Jak jej číst, řekněte příkazem SET NAMES na "
                           "jeho začátku (velurion-cli též přepínačem --charset).")
                .arg(shown(path))
                .arg(s.firstBadLine));
    }
    p.read = path;
    if (copy) {
        copy->flush();
        p.read = copy->fileName();
        // The copy is kept in m_copies so it stays on disk while the frame reads it.
        m_copies.push_back(std::move(copy));
    }
    return p;
}

void ScriptSource::fill(Frame &f)
{
    const QByteArray chunk = f.file->read(f.chunk);
    // A statement that goes on is scanned again from its last token each time: larger pieces keep
    // that to a few passes over even a long one.
    f.chunk = qMin<qint64>(f.chunk * 2, 64 * kChunk);
    if (chunk.isEmpty()) {
        // An empty read is either a read error, which throws, or the end of the file, which
        // finishes the scanner.
        if (f.file->error() != QFileDevice::NoError)
            throw ScriptTextError(QStringLiteral("Soubor skriptu %1 nelze přečíst: %2")
                                      .arg(shown(f.path), f.file->errorString()));
        f.scanner.finish();
        return;
    }
    // Only a chunk that brings the decoder's first error is reported.
    const bool hadError = f.decoder->hasError();
    const QString text = f.decoder->decode(chunk);
    if (m_checking) {
        if (!hadError && f.decoder->hasError()) {
            qint64 line = ScriptEncoding::firstUnreadableLine(chunk, f.charSet, f.line);
            throw ScriptTextError(
                QStringLiteral("Soubor %1 nelze číst ve znakové sadě %2: na řádku %3 jsou bajty, "
                               "které v ní znaky nejsou.")
                    .arg(shown(f.path), f.charSet)
                    .arg(line > 0 ? line : f.line));
        }
        for (const char c : chunk) {
            // A CR counts a line, and so does an LF that does not follow a CR. CR LF therefore
            // counts once.
            if (c == '\r' || (c == '\n' && !f.afterCr))
                ++f.line;
            f.afterCr = c == '\r';
        }
    }
    f.scanner.append(text);
}

std::optional<ScriptStatement> ScriptSource::next()
{
    // A source read without check() first starts at the top.
    if (!m_started)
        restart();
    while (!m_frames.empty()) {
        Frame &f = *m_frames.back();
        std::optional<ScriptStatement> s;
        try {
            s = f.scanner.next();
        } catch (const ScriptScanner::TooLong &e) {
            throw ScriptTextError(tooLong(e.line, f.path));
        }
        if (!s) {
            // A frame with no statement either gets more text or, once finished, is popped.
            if (!f.scanner.isFinished()) {
                fill(f);
                continue;
            }
            // The terminator a file left holds on where it was included, as in isql.
            const QString terminator = f.scanner.terminator();
            m_frames.pop_back();
            // The terminator the popped frame left applies to the frame that included it.
            if (!m_frames.empty())
                m_frames.back()->scanner.setTerminator(terminator);
            continue;
        }
        // After a statement completes, reads start small again.
        f.chunk = kChunk;
        enter(*s, f);
        return s;
    }
    return std::nullopt;
}

void ScriptSource::enter(ScriptStatement &s, Frame &f)
{
    using Kind = ScriptStatement::Kind;
    // Statements of included files carry the file's path, and those of the outermost frame carry
    // none.
    if (m_frames.size() > 1)
        s.file = shown(f.path);
    const bool atTop = f.atTop;
    // Client settings such as SET NAMES leave the frame at its top, and any other statement ends
    // it.
    if (!isClientSetting(s.kind))
        f.atTop = false;
    if (s.kind == Kind::SetNames) {
        // SET NAMES after a statement for the engine is skipped and carries a note.
        if (!atTop) {
            s.note =
                QStringLiteral("Příkaz SET NAMES se přeskakuje: platí jen na začátku souboru, před prvním "
                               "příkazem pro databázi.");
        } else if (f.path.isEmpty()) {
            // The editor's text is text already; the files it includes are read in the set.
            if (m_options.charSet.isEmpty())
                f.declared = s.argument;
            s.note =
                QStringLiteral("Soubory, které skript vkládá příkazem INPUT, se čtou ve znakové sadě %1.")
                    .arg(f.declared);
        } else {
            s.note = QStringLiteral("Soubor se čte ve znakové sadě %1.").arg(f.charSet);
        }
        return;
    }
    if (s.kind != Kind::Input)
        return;
    QString path = s.argument;
    // A relative path is resolved against the including file's folder. For text that has no
    // folder, the current folder is used and a note says so.
    if (QFileInfo(path).isRelative()) {
        QString folder = f.folder;
        if (folder.isEmpty()) {
            folder = QDir::currentPath();
            note(QStringLiteral(
                     "Skript není uložen v souboru: příkaz INPUT hledá soubory v aktuální složce %1.")
                     .arg(shown(folder)));
        }
        path = QDir(folder).filePath(path);
    }
    s.note = QStringLiteral("Čte se soubor %1.").arg(shown(path));
    // The new frame is read from the next call to next() until it ends.
    pushFile(path, f.declared, &s);
}
