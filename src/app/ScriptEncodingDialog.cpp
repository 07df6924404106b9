/*
 * Builds a dialog that lists the ways to read a script file whose bytes mix UTF-8 with other
 * bytes, and shows the decoded lines around the bad line for the selected way. Each combo box item
 * stores its character-set name as item data. chosenCharSet() reads that data back, and choose()
 * selects an item by it. Every change of selection decodes the kept bytes again through
 * ScriptFile::decode and rewrites the read-only preview. A decode error replaces the preview with
 * the error's message.
 */
#include "app/ScriptEncodingDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "database/CharacterSet.h"
#include "database/Error.h"
#include "database/ServerLogin.h"
#include "ui/MonospaceFont.h"
#include "workbench/ScriptEncoding.h"
#include "workbench/ScriptFile.h"

namespace {
// Lines shown before and after the one with the first other byte.
constexpr int kContext = 3;
} // namespace

// badLine counts from 1, as the preview's lines.at(line - 1) relies on.
ScriptEncodingDialog::ScriptEncodingDialog(const QString &fileName, const QByteArray &bytes, qint64 badLine,
                                           QWidget *parent)
    : QDialog(parent), m_bytes(bytes), m_line(badLine), m_sets(new QComboBox(this)),
      m_preview(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("ScriptEncodingDialog"));
    setWindowTitle(QStringLiteral("Kódování skriptu"));
    auto *question =
        new QLabel(QStringLiteral("Soubor %1 obsahuje text v UTF-8 i bajty, které znaky UTF-8 nejsou "
                                  "(první na řádku %2). V jakém kódování jej číst?")
                       .arg(fileName)
                       .arg(badLine),
                   this);
    question->setWordWrap(true);

    // The likely one first: UTF-8 written with a few bytes of the old code page among it.
    m_sets->addItem(QStringLiteral("UTF-8, ostatní bajty jako Windows-1250 (uloží se v UTF-8)"),
                    ScriptFile::utf8WithWindows1250());
    m_sets->addItem(QStringLiteral("Windows-1250"), ScriptEncoding::windows1250());
    // The engine's sets follow, each with its own name as data. A set is skipped when it is
    // Windows-1250 (already listed), when ScriptEncoding cannot read it, when it reads as UTF-8,
    // or when its CharacterSet has no codec name.
    for (const QString &set : ServerLogin::characterSets()) {
        if (set == ScriptEncoding::windows1250() || !ScriptEncoding::isReadable(set) ||
            ScriptEncoding::readsAsUtf8(set) || !CharacterSet::fromName(set)->codecName())
            continue;
        m_sets->addItem(set, set);
    }
    m_sets->setObjectName(QStringLiteral("CB_Kodovani"));
    m_sets->setAccessibleName(QStringLiteral("Kódování"));

    auto *previewLabel = new QLabel(QStringLiteral("Náhled:"), this);
    m_preview->setObjectName(QStringLiteral("Nahled"));
    m_preview->setAccessibleName(QStringLiteral("Náhled"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview->setFont(MonospaceFont::courierNewPixels(13));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Otevřít"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Zrušit"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(m_sets);
    layout->addWidget(previewLabel);
    layout->addWidget(m_preview, 1);
    layout->addWidget(buttons);
    resize(640, 360);

    // The first addItem selected item 0 before this connection existed, so the explicit call below
    // draws that first preview.
    connect(m_sets, &QComboBox::currentIndexChanged, this, &ScriptEncodingDialog::showPreview);
    showPreview();
}

QString ScriptEncodingDialog::chosenCharSet() const
{
    return m_sets->currentData().toString();
}

bool ScriptEncodingDialog::choose(const QString &charSet)
{
    // findData matches item data, that is the set name, not the shown text. An unlisted set
    // returns false and leaves the selection unchanged.
    const int index = m_sets->findData(charSet);
    if (index < 0)
        return false;
    m_sets->setCurrentIndex(index);
    return true;
}

QString ScriptEncodingDialog::preview() const
{
    return m_preview->toPlainText();
}

void ScriptEncodingDialog::showPreview()
{
    QString text;
    try {
        text = ScriptFile::decode(m_bytes, chosenCharSet());
    } catch (const Error &e) {
        m_preview->setPlainText(e.message());
        return;
    }
    // Splits on CRLF, LF or CR, so the numbering holds whatever line ends the file uses. CRLF is
    // tried first, so it counts as one break.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Up to kContext lines on each side, clipped to the text. With m_line 2 and 10 lines, first is
    // 1 and last is 5. The bad line is marked "> ", and each number is padded to width 5.
    const qint64 first = qMax<qint64>(1, m_line - kContext);
    const qint64 last = qMin<qint64>(lines.size(), m_line + kContext);
    QStringList shown;
    for (qint64 line = first; line <= last; ++line)
        shown << QStringLiteral("%1%2 %3")
                     .arg(line == m_line ? QStringLiteral("> ") : QStringLiteral("  "))
                     .arg(line, 5)
                     .arg(lines.at(line - 1));
    m_preview->setPlainText(shown.join(QLatin1Char('\n')));
}
