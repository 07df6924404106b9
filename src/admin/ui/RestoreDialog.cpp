/*
 * Collects the choices for restoring a backup: the backup file, the target database, the page size
 * and the two restore flags. The server string passed in decides how the target is handled. When
 * it is empty, the target is a file here, with its own browse button and native separators.
 * Otherwise the target text is kept exactly as typed, and a note explains that it is a path or
 * alias on the server. setChoice fills the widgets and choice() reads them back with the reverse
 * conversion. accept() closes the dialog only after checking the backup file and the target.
 */
#include "admin/ui/RestoreDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/Restore.h"
#include "ui/Prompts.h"
#include "ui/Zpravy.h"

namespace {
const QString kTitle = QStringLiteral("Obnovit ze zálohy");

// Puts the edit in a row with no margins and stretch factor 1. The button goes to its right only
// when one is given. A null button (a server target) gives a row with the edit alone.
QWidget *withButton(QWidget *parent, QLineEdit *edit, QPushButton *button)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    if (button)
        layout->addWidget(button);
    return row;
}
} // namespace

RestoreDialog::RestoreDialog(Prompts &prompts, const QString &server, QWidget *parent)
    : QDialog(parent), m_prompts(prompts), m_server(server), m_backup(new QLineEdit(this)),
      m_target(new QLineEdit(this)), m_pageSize(new QComboBox(this)),
      m_withoutIndexes(new QCheckBox(QStringLiteral("Obnovit bez indexů (indexy zůstanou neaktivní)"), this)),
      m_withoutValidity(new QCheckBox(QStringLiteral("Bez validity (neověřovat NOT NULL a CHECK)"), this))
{
    setObjectName(QStringLiteral("ObnovitZeZalohy"));
    setWindowTitle(kTitle);
    setMinimumWidth(560);
    m_backup->setObjectName(QStringLiteral("SouborZalohy"));
    m_backup->setAccessibleName(QStringLiteral("Soubor zálohy"));
    m_target->setObjectName(QStringLiteral("CilovaDatabaze"));
    m_target->setAccessibleName(QStringLiteral("Cílová databáze"));
    m_pageSize->setObjectName(QStringLiteral("VelikostStranky"));
    m_pageSize->setAccessibleName(QStringLiteral("Velikost stránky"));
    // The item with data 0, "as in the backup", is always at index 0. choice() returns 0 for it,
    // and setChoice falls back to it.
    m_pageSize->addItem(QStringLiteral("jako v záloze"), 0);
    for (int size : Restore::pageSizes())
        m_pageSize->addItem(QStringLiteral("%1 B").arg(size), size);
    m_withoutIndexes->setObjectName(QStringLiteral("BezIndexu"));
    m_withoutValidity->setObjectName(QStringLiteral("BezValidity"));

    auto *browseBackup = new QPushButton(QStringLiteral("Vybrat…"), this);
    browseBackup->setObjectName(QStringLiteral("Tl_VybratZalohu"));
    browseBackup->setAccessibleName(QStringLiteral("Vybrat soubor zálohy"));
    // A browse button for the target exists only when restoring to a file here. For a server
    // target, the text is a server path or alias, and no local file dialog is offered for it.
    QPushButton *browseTarget = nullptr;
    if (m_server.isEmpty()) {
        browseTarget = new QPushButton(QStringLiteral("Vybrat…"), this);
        browseTarget->setObjectName(QStringLiteral("Tl_VybratCil"));
        browseTarget->setAccessibleName(QStringLiteral("Vybrat cílovou databázi"));
        connect(browseTarget, &QPushButton::clicked, this, &RestoreDialog::browseTarget);
    }
    connect(browseBackup, &QPushButton::clicked, this, &RestoreDialog::browseBackup);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Soubor zálohy:"), withButton(this, m_backup, browseBackup));
    // The label names the server, so it is clear where the new database will be created.
    form->addRow(m_server.isEmpty() ? QStringLiteral("Nová databáze:")
                                    : QStringLiteral("Nová databáze na serveru %1:").arg(m_server),
                 withButton(this, m_target, browseTarget));
    form->addRow(QStringLiteral("Velikost stránky:"), m_pageSize);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Obnovit"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Storno"));
    connect(buttons, &QDialogButtonBox::accepted, this, &RestoreDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RestoreDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_withoutIndexes);
    layout->addWidget(m_withoutValidity);
    if (!m_server.isEmpty()) {
        auto *note =
            new QLabel(QStringLiteral("Záloha se čte z tohoto počítače; cesta k nové databázi je cesta "
                                      "na serveru (nebo alias)."),
                       this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addWidget(buttons);
}

void RestoreDialog::setChoice(const Choice &choice)
{
    // The backup file is always read from this computer, so its path always gets native
    // separators. For example, "C:/data/a.fbk" is shown as "C:\data\a.fbk" on Windows.
    m_backup->setText(QDir::toNativeSeparators(choice.backupFile));
    // A server target is shown unchanged, so the separators in a server path or alias are not
    // rewritten for this platform.
    m_target->setText(m_server.isEmpty() ? QDir::toNativeSeparators(choice.target) : choice.target);
    // findData returns -1 for a page size that is not in the list. The combo then falls back to
    // index 0, "as in the backup".
    const int index = m_pageSize->findData(choice.pageSize);
    m_pageSize->setCurrentIndex(index < 0 ? 0 : index);
    m_withoutIndexes->setChecked(choice.withoutIndexes);
    m_withoutValidity->setChecked(choice.withoutValidity);
}

RestoreDialog::Choice RestoreDialog::choice() const
{
    Choice c;
    // Trims the text and turns separators back to '/'. As in setChoice, the target is converted
    // only when it is a local file.
    c.backupFile = QDir::fromNativeSeparators(m_backup->text().trimmed());
    c.target = m_server.isEmpty() ? QDir::fromNativeSeparators(m_target->text().trimmed())
                                  : m_target->text().trimmed();
    // The item data is the page size in bytes, or 0 to keep the size stored in the backup.
    c.pageSize = m_pageSize->currentData().toInt();
    c.withoutIndexes = m_withoutIndexes->isChecked();
    c.withoutValidity = m_withoutValidity->isChecked();
    return c;
}

void RestoreDialog::accept()
{
    const Choice c = choice();
    // The empty check comes first, so an empty path never reaches QFileInfo. isFile() looks on
    // this computer, even for a server restore, because the backup is read from here.
    if (c.backupFile.isEmpty() || !QFileInfo(c.backupFile).isFile()) {
        ZobrazitZpravu(m_prompts, QStringLiteral("Zvolte existující soubor zálohy."), this);
        return;
    }
    // Only emptiness is checked here. Whether the target already exists is not looked at.
    if (c.target.isEmpty()) {
        ZobrazitZpravu(m_prompts, QStringLiteral("Zadejte novou databázi."), this);
        return;
    }
    // The dialog closes only after both checks pass. Each early return keeps it open with the
    // entries intact.
    QDialog::accept();
}

void RestoreDialog::browseBackup()
{
    Prompts::FileDialog d;
    d.title = QStringLiteral("Soubor zálohy");
    // The file dialog opens at the path currently in the field.
    d.fileName = m_backup->text();
    d.filter = QStringLiteral("Záloha Firebird (*.fbk)|*.fbk|Všechny soubory|*");
    d.mustExist = true;
    const Prompts::FileChoice chosen = m_prompts.openFile(this, d);
    if (chosen.accepted)
        m_backup->setText(QDir::toNativeSeparators(chosen.fileName));
}

void RestoreDialog::browseTarget()
{
    Prompts::FileDialog d;
    d.title = QStringLiteral("Nová databáze");
    d.fileName = m_target->text();
    d.filter = QStringLiteral("Databáze Firebird (*.fdb)|*.fdb|Všechny soubory|*");
    // "fdb" is passed as the default suffix for a name typed without one.
    d.defaultSuffix = QStringLiteral("fdb");
    // Replacing an existing database is asked about after the dialog, with its consequences.
    d.overwritePrompt = false;
    const Prompts::FileChoice chosen = m_prompts.saveFile(this, d);
    if (chosen.accepted)
        m_target->setText(QDir::toNativeSeparators(chosen.fileName));
}
