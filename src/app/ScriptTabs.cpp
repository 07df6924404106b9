/*
 * Keeps the file each SQL editor tab holds and the format it was read in, and drives opening,
 * saving and the save-before-closing questions through Prompts. m_files runs parallel to m_editors
 * by index. Each method that changes a tab's file or modified state ends with showCaption, so the
 * caption and tooltip follow. Opening reads and decodes first, asking for an encoding only for
 * mixed bytes, and only then picks a target tab, so a failed read leaves the tabs untouched.
 * Saving checks that the text fits the tab's set before writing and offers UTF-8 when it does not.
 */
#include "app/ScriptTabs.h"

#include <QDir>
#include <QFileInfo>
#include <QTabWidget>

#include "app/ScriptEncodingDialog.h"
#include "database/Error.h"
#include "ui/Prompts.h"
#include "ui/SqlEditor.h"
#include "ui/Zpravy.h"
#include "workbench/ScriptEncoding.h"

namespace {
// Passed to Prompts as one string of pairs separated by '|'. saveTabAs treats filterIndex 1 as the
// .sql pair when adding a suffix.
const char kFilter[] = "Skript SQL (*.sql)|*.sql|Všechny soubory (*)|*";

// Gives a path for comparing files. canonicalFilePath follows links but is empty for a file that
// does not exist, and then the absolute path is used instead.
QString canonical(const QString &path)
{
    const QFileInfo info(path);
    const QString c = info.canonicalFilePath();
    return c.isEmpty() ? info.absoluteFilePath() : c;
}
} // namespace

ScriptTabs::ScriptTabs(Prompts &prompts, QTabWidget *tabs, const QList<SqlEditor *> &editors, QWidget *window)
    : QObject(window), m_prompts(prompts), m_tabs(tabs), m_editors(editors), m_window(window),
      m_files(editors.size())
{
    for (int i = 0; i < m_editors.size(); ++i) {
        // These captions are shown again whenever a tab holds no file.
        m_captions << m_tabs->tabText(i);
        // i is captured by value, so each editor's modified flag redraws only its own caption.
        connect(m_editors.at(i), &SqlEditor::modificationChanged, this, [this, i] { showCaption(i); });
    }
}

int ScriptTabs::current() const
{
    const int i = m_tabs->currentIndex();
    // Falls back to tab 0 when the widget has no current page (-1) or the page lies past the
    // editors, so callers can index m_files directly.
    return i >= 0 && i < m_editors.size() ? i : 0;
}

int ScriptTabs::tabOf(const QString &path) const
{
    const QString wanted = canonical(path);
    // Tabs without a file are skipped, so an empty path never matches. Both sides are
    // canonicalized, so two spellings of one file find the same tab.
    for (int i = 0; i < m_files.size(); ++i) {
        if (!m_files.at(i).path.isEmpty() && canonical(m_files.at(i).path) == wanted)
            return i;
    }
    return -1;
}

void ScriptTabs::showCaption(int tab)
{
    const TabFile &f = m_files.at(tab);
    if (f.path.isEmpty()) {
        m_tabs->setTabText(tab, m_captions.at(tab));
        m_tabs->setTabToolTip(tab, QString());
        return;
    }
    QString caption = QFileInfo(f.path).fileName();
    // The star follows the editor's modified flag, which opening and saving clear.
    if (m_editors.at(tab)->isModified())
        caption += QLatin1Char('*');
    m_tabs->setTabText(tab, caption);
    QString tip = QDir::toNativeSeparators(f.path);
    // The tooltip names the encoding only when it does not display as UTF-8, for example a file
    // read as Windows-1250.
    if (ScriptEncoding::displayName(f.format.charSet) != QLatin1String("UTF-8"))
        tip += QStringLiteral("\nČte se a ukládá v kódování %1.")
                   .arg(ScriptEncoding::displayName(f.format.charSet));
    m_tabs->setTabToolTip(tab, tip);
}

void ScriptTabs::showError(const QString &message)
{
    ZobrazitVarovani(m_prompts, QStringLiteral(" "), QStringLiteral("Chyba"), message, QString(), m_window);
}

void ScriptTabs::open()
{
    Prompts::FileDialog d;
    d.title = QStringLiteral("Otevřít skript");
    d.directory = m_folder;
    d.filter = QString::fromUtf8(kFilter);
    d.filterIndex = 1;
    d.mustExist = true;
    const Prompts::FileChoice choice = m_prompts.openFile(m_window, d);
    // A cancelled dialog or an empty name does nothing.
    if (choice.accepted && !choice.fileName.isEmpty())
        openFile(choice.fileName);
}

int ScriptTabs::targetTab()
{
    const int active = current();
    // A tab is free when its editor is empty, or when it holds a file with no unsaved changes,
    // since replacing that loses nothing not on disk.
    auto isFree = [&](int i) {
        return m_editors.at(i)->length() == 0 ||
               (!m_files.at(i).path.isEmpty() && !m_editors.at(i)->isModified());
    };
    if (isFree(active))
        return active;
    // Next, the first tab from 0 that has neither a file nor text.
    for (int i = 0; i < m_editors.size(); ++i) {
        if (m_files.at(i).path.isEmpty() && m_editors.at(i)->length() == 0)
            return i;
    }
    // An untitled active tab with text is replaced only after an explicit Yes.
    if (m_files.at(active).path.isEmpty()) {
        const bool yes =
            PolozitOtazku(m_prompts, QStringLiteral(" "), QStringLiteral("Pozor"),
                          QStringLiteral("Text v záložce „%1“ se nahradí obsahem souboru. Pokračovat?")
                              .arg(m_captions.at(active)),
                          QString(), m_window) == Prompts::Yes;
        return yes ? active : -1;
    }
    // A changed file: "Neukládat" drops the changes; "Zrušit" and a failed save keep them.
    const int answer = askToSave(
        m_prompts,
        QStringLiteral("Uložit změny ve skriptu „%1“?").arg(QFileInfo(m_files.at(active).path).fileName()),
        m_window);
    // Yes saves to the tab's own file and reuses the tab only if that succeeded; No discards the
    // changes; any other answer gives -1.
    if (answer == Prompts::Yes)
        return saveTab(active, m_files.at(active).path) ? active : -1;
    return answer == Prompts::No ? active : -1;
}

bool ScriptTabs::openFile(const QString &path)
{
    // An already open file only brings its tab forward and counts as opened, without reading the
    // disk again.
    const int open = tabOf(path);
    if (open >= 0) {
        m_tabs->setCurrentIndex(open);
        return true;
    }
    ScriptFile::Format format;
    QString text;
    QByteArray bytes;
    try {
        bytes = ScriptFile::readBytes(path);
        // decode reports through format how it read the bytes (set, line ends, whether it
        // guessed).
        text = ScriptFile::decode(bytes, &format);
    } catch (const ScriptFile::MixedBytes &mixed) {
        // Neither UTF-8 nor another set: the user says how to read it, seeing what each gives.
        ScriptEncodingDialog dialog(QFileInfo(path).fileName(), bytes, mixed.line(), m_window);
        if (m_prompts.execDialog(dialog) != QDialog::Accepted)
            return false;
        try {
            // The chosen set decodes the same bytes again. On failure the open ends with the
            // message, and no tab has changed yet.
            text = ScriptFile::decode(bytes, dialog.chosenCharSet(), &format);
        } catch (const Error &e) {
            showError(
                QStringLiteral("Soubor skriptu %1: %2").arg(QDir::toNativeSeparators(path), e.message()));
            return false;
        }
    } catch (const FileError &e) {
        showError(e.message());
        return false;
    } catch (const Error &e) {
        showError(QStringLiteral("Soubor skriptu %1: %2").arg(QDir::toNativeSeparators(path), e.message()));
        return false;
    }
    // The target is picked only after a successful read. Declining here drops the decoded text and
    // leaves the tabs as they were.
    const int tab = targetTab();
    if (tab < 0)
        return false;
    SqlEditor *editor = m_editors.at(tab);
    // Stored absolute, so tabOf and the next dialog's folder do not depend on the working
    // directory.
    m_files[tab] = {QFileInfo(path).absoluteFilePath(), format};
    editor->setTextCrLf(text);
    // Undo does not go back to what the tab held before the file.
    editor->SendScintilla(SqlEditor::SCI_EMPTYUNDOBUFFER);
    // The loaded text becomes the unchanged baseline, so showCaption draws no star.
    editor->setModified(false);
    editor->setCursorPosition(0, 0);
    showCaption(tab);
    m_tabs->setCurrentIndex(tab);
    editor->setFocus();
    m_folder = QFileInfo(path).absolutePath();
    if (format.guessed)
        emit note(QStringLiteral("Soubor %1 není v kódování UTF-8; čte se jako Windows-1250.")
                      .arg(QDir::toNativeSeparators(path)));
    return true;
}

bool ScriptTabs::saveTab(int tab, const QString &path)
{
    SqlEditor *editor = m_editors.at(tab);
    // A tab without a file takes the platform's line ends for its new file; a file that was read
    // keeps its own.
    ScriptFile::Format format = m_files.at(tab).format;
    if (m_files.at(tab).path.isEmpty())
        format.lineEnds = ScriptFile::nativeLineEnds();
    const QString text = editor->textCrLf();
    // The file keeps the set it was read in; a character the set cannot hold is written only in
    // UTF-8, when the user takes it.
    try {
        (void)ScriptFile::encode(text, format);
    } catch (const Error &e) {
        const QString question = e.message() + QStringLiteral("\r\nUložit soubor v kódování UTF-8?");
        if (PolozitOtazku(m_prompts, QStringLiteral(" "), QStringLiteral("Pozor"), question, QString(),
                          m_window) != Prompts::Yes)
            return false;
        // After a successful write, UTF-8 stays the tab's format, since format is stored below.
        format.charSet = ScriptEncoding::utf8();
        format.guessed = false;
    }
    try {
        ScriptFile::write(path, text, format);
    } catch (const Error &e) {
        showError(e.message());
        return false;
    }
    // The tab points at path only after the write succeeded, so a failed Save As keeps the old
    // file name.
    m_files[tab] = {QFileInfo(path).absoluteFilePath(), format};
    m_folder = QFileInfo(path).absolutePath();
    editor->setModified(false);
    showCaption(tab);
    return true;
}

bool ScriptTabs::saveTabAs(int tab)
{
    const QString old = m_files.at(tab).path;
    Prompts::FileDialog d;
    d.title = QStringLiteral("Uložit skript jako");
    d.directory = old.isEmpty() ? m_folder : QFileInfo(old).absolutePath();
    d.fileName = old.isEmpty() ? QStringLiteral("skript.sql") : QFileInfo(old).fileName();
    d.filter = QString::fromUtf8(kFilter);
    d.filterIndex = 1;
    d.defaultSuffix = QStringLiteral("sql");
    d.overwritePrompt = true;
    const Prompts::FileChoice choice = m_prompts.saveFile(m_window, d);
    if (!choice.accepted || choice.fileName.isEmpty())
        return false;
    QString path = choice.fileName;
    // With the .sql filter and no suffix typed, .sql is added: "dotaz" becomes "dotaz.sql", while
    // "dotaz.txt" stays as typed.
    if (choice.filterIndex == 1 && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".sql");
    return saveTab(tab, path);
}

bool ScriptTabs::save()
{
    const int tab = current();
    if (m_files.at(tab).path.isEmpty())
        return saveTabAs(tab);
    return saveTab(tab, m_files.at(tab).path);
}

bool ScriptTabs::saveAs()
{
    return saveTabAs(current());
}

bool ScriptTabs::saveModified(bool untitled)
{
    for (int i = 0; i < m_editors.size(); ++i) {
        const QString path = m_files.at(i).path;
        SqlEditor *editor = m_editors.at(i);
        // A file tab counts as changed by its modified flag. An untitled tab counts only with
        // untitled set and text that is not just whitespace.
        const bool changed =
            path.isEmpty() ? untitled && !editor->textCrLf().trimmed().isEmpty() : editor->isModified();
        if (!changed)
            continue;
        // Brought forward so the user sees which text the question is about.
        m_tabs->setCurrentIndex(i);
        const QString question =
            path.isEmpty() ? QStringLiteral("Text v záložce „%1“ není uložen v souboru. Uložit jej?")
                                 .arg(m_captions.at(i))
                           : QStringLiteral("Uložit změny ve skriptu „%1“?").arg(QFileInfo(path).fileName());
        const int answer = askToSave(m_prompts, question, m_window);
        // No skips this tab. Yes saves, through Save As for an untitled tab. Any other answer, or
        // a failed or cancelled save, stops at once, and later tabs are not asked.
        if (answer == Prompts::No)
            continue;
        if (answer != Prompts::Yes)
            return false;
        if (!(path.isEmpty() ? saveTabAs(i) : saveTab(i, path)))
            return false;
    }
    return true;
}

EditorTabsFile::State ScriptTabs::state() const
{
    EditorTabsFile::State state;
    state.current = current();
    for (int i = 0; i < m_editors.size(); ++i) {
        EditorTabsFile::Tab tab;
        tab.file = m_files.at(i).path;
        // Text is kept only for untitled tabs. A file tab is read from disk again by restore, so
        // its unsaved changes are not carried over.
        if (tab.file.isEmpty())
            tab.text = m_editors.at(i)->textCrLf();
        m_editors.at(i)->getCursorPosition(&tab.line, &tab.index);
        state.tabs.append(tab);
    }
    return state;
}

QStringList ScriptTabs::restore(const EditorTabsFile::State &state)
{
    QStringList missing;
    // Entries beyond either count are ignored.
    for (int i = 0; i < m_editors.size() && i < state.tabs.size(); ++i) {
        const EditorTabsFile::Tab &tab = state.tabs.at(i);
        SqlEditor *editor = m_editors.at(i);
        if (!tab.file.isEmpty()) {
            ScriptFile::Format format;
            try {
                editor->setTextCrLf(ScriptFile::read(tab.file, &format));
                m_files[i] = {QFileInfo(tab.file).absoluteFilePath(), format};
            } catch (const Error &e) {
                missing << e.message();
                continue;
            }
        } else {
            editor->setTextCrLf(tab.text);
        }
        // Emptying undo and clearing the modified flag make the restored text the baseline, as
        // after opening.
        editor->SendScintilla(SqlEditor::SCI_EMPTYUNDOBUFFER);
        editor->setModified(false);
        editor->setCursorPosition(tab.line, tab.index);
        // Placed before the window has its size, the caret would leave the view scrolled sideways.
        editor->SendScintilla(SqlEditor::SCI_SETXOFFSET, 0UL);
        showCaption(i);
    }
    // An out-of-range stored index keeps the tab widget's own selection.
    if (state.current >= 0 && state.current < m_editors.size())
        m_tabs->setCurrentIndex(state.current);
    return missing;
}

void ScriptTabs::forgetFiles()
{
    // Resets each tab to no file and shows its saved caption; the editors' text is not touched.
    for (int i = 0; i < m_files.size(); ++i) {
        m_files[i] = TabFile();
        showCaption(i);
    }
}
