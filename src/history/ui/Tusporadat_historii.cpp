/*
 * Dialog that lets the user reorder, clear or edit the history slots before they are taken over.
 * The list always has kPocetRadku rows, and the second column holds each slot's text. Every change
 * goes through nastavitTextRadku and textRadku, and radky() reads the rows back in order for the
 * caller. The selected row drives the move buttons, and NastavitTlacitkaPresunu enables them from
 * the selected row. reject() ends with Prompts::Cancel.
 */
#include "history/ui/Tusporadat_historii.h"
#include "ui_Tusporadat_historii.h"

#include "history/Historie.h"
#include "history/ui/NastavitSloupce.h"
#include "ui/Prompts.h"
#include "ui/Zpravy.h"

#include <QEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
constexpr int kPocetRadku = kPosledniIndexHistorie + 1;
}

Tusporadat_historii::Tusporadat_historii(const QStringList &seznam, Prompts &prompts, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::Tusporadat_historii>()), m_prompts(prompts)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Uspořádat historii"));

    QTreeWidget *list = m_ui->ListView1;
    list->setAccessibleName(QStringLiteral("Historie souborů databáze"));
    // A caption wider than the column of buttons (this font, this style) widens the column to the
    // left; the list gives way, the dialog keeps its size.
    const QList<QPushButton *> tlacitka = findChildren<QPushButton *>();
    // Example: Tl_Smazat is 100 wide and the widest hint is 120, so navic is 20. Every button then
    // moves 20 left and grows by 20, and the list shrinks by 20.
    int sirka = m_ui->Tl_Smazat->width();
    for (const QPushButton *b : tlacitka)
        sirka = qMax(sirka, b->sizeHint().width());
    const int navic = sirka - m_ui->Tl_Smazat->width();
    if (navic > 0) {
        for (QPushButton *b : tlacitka)
            b->setGeometry(b->x() - navic, b->y(), b->width() + navic, b->height());
        list->resize(list->width() - navic, list->height());
    }
    NastavitSloupce(list, QStringLiteral("Poř.|Název"), QStringLiteral("35|0"));
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The name column is widened again to the whole client width less the 35 of the order column,
    // without the 20 that NastavitSloupce leaves.
    list->setColumnWidth(1, SirkaKlientu(list) - 35);

    {
        // The blocker and disabled updates keep the row insertions from emitting signals or
        // repainting one by one.
        const QSignalBlocker blocker(list);
        list->setUpdatesEnabled(false);
        QList<QTreeWidgetItem *> polozky;
        // Every row starts free ("none"), so rows beyond a short seznam stay free. The first
        // column numbers the rows from 1.
        for (int n = 1; n <= kPocetRadku; ++n) {
            auto *polozka = new QTreeWidgetItem({QString::number(n) + QLatin1Char('.'), kVolnaPolozka});
            polozka->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
            polozky.append(polozka);
        }
        list->addTopLevelItems(polozky);
        // Entries of seznam past kPocetRadku are ignored.
        for (int i = 0; i < kPocetRadku && i < seznam.size(); ++i)
            nastavitTextRadku(i, seznam.at(i));
        list->setUpdatesEnabled(true);
    }
    // Row 0 always exists, so the dialog opens with the first row selected and the move buttons
    // set for it.
    vybratRadek(0);
    NastavitTlacitkaPresunu();

    // Only a click refreshes the move buttons, not a selection made by the keyboard.
    list->viewport()->installEventFilter(this);

    connect(m_ui->Tl_Smazat, &QPushButton::clicked, this, &Tusporadat_historii::Tl_SmazatClick);
    connect(m_ui->Tl_SmazatNeexist, &QPushButton::clicked, this, &Tusporadat_historii::Tl_SmazatNeexistClick);
    connect(m_ui->Tl_SmazatVse, &QPushButton::clicked, this, &Tusporadat_historii::Tl_SmazatVseClick);
    connect(m_ui->Tl_Oprava, &QPushButton::clicked, this, &Tusporadat_historii::Tl_OpravaClick);
    connect(m_ui->Tl_Nahoru, &QPushButton::clicked, this, &Tusporadat_historii::Tl_NahoruClick);
    connect(m_ui->Tl_Dolu, &QPushButton::clicked, this, &Tusporadat_historii::Tl_DoluClick);
    connect(m_ui->Tl_Ulozit, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->Tl_Storno, &QPushButton::clicked, this, &Tusporadat_historii::reject);
}

Tusporadat_historii::~Tusporadat_historii() = default;

QStringList Tusporadat_historii::radky() const
{
    QStringList texty;
    texty.reserve(kPocetRadku);
    for (int i = 0; i < kPocetRadku; ++i)
        texty.append(textRadku(i));
    return texty;
}

int Tusporadat_historii::vybranyRadek() const
{
    const QList<QTreeWidgetItem *> vybrane = m_ui->ListView1->selectedItems();
    // Single selection means at most one item is selected; -1 when none is.
    return vybrane.isEmpty() ? -1 : m_ui->ListView1->indexOfTopLevelItem(vybrane.first());
}

// radek must lie in 0..kPocetRadku-1 or be negative; a negative row only clears the selection.
void Tusporadat_historii::vybratRadek(int radek)
{
    QTreeWidget *list = m_ui->ListView1;
    if (radek < 0) {
        list->clearSelection();
        return;
    }
    QTreeWidgetItem *polozka = list->topLevelItem(radek);
    list->setCurrentItem(polozka);
    polozka->setSelected(true);
    list->scrollToItem(polozka);
}

void Tusporadat_historii::ListView1Click()
{
    NastavitTlacitkaPresunu();
}

void Tusporadat_historii::NastavitTlacitkaPresunu()
{
    const int radek = vybranyRadek();
    // With no selection (-1), Dolů stays enabled and Nahoru disabled. The click handlers then
    // return at once.
    m_ui->Tl_Dolu->setEnabled(radek < kPosledniIndexHistorie);
    m_ui->Tl_Nahoru->setEnabled(radek >= 1);
}

void Tusporadat_historii::Tl_SmazatClick()
{
    const int radek = vybranyRadek();
    if (radek >= 0)
        nastavitTextRadku(radek, kVolnaPolozka);
}

void Tusporadat_historii::Tl_SmazatNeexistClick()
{
    // Each row that names no existing regular file becomes free, whatever its text.
    for (int i = 0; i < kPocetRadku; ++i) {
        // QFileInfo follows symbolic links; a folder is not a database file.
        if (!QFileInfo(textRadku(i)).isFile())
            nastavitTextRadku(i, kVolnaPolozka);
    }
    vybratRadek(0);
}

void Tusporadat_historii::Tl_SmazatVseClick()
{
    for (int i = 0; i < kPocetRadku; ++i)
        nastavitTextRadku(i, kVolnaPolozka);
    vybratRadek(0);
}

void Tusporadat_historii::Tl_OpravaClick()
{
    const int radek = vybranyRadek();
    if (radek < 0) {
        ZobrazitInformaci(m_prompts, m_ui->Tl_Oprava->text(), QStringLiteral("Není vybraná položka"), this);
        return;
    }
    QString text = textRadku(radek);
    if (!m_prompts.inputText(this, QStringLiteral("Oprava"),
                             QStringLiteral("Opravte výraz nebo zadejte nový :"), text))
        return;
    // Text that trimControlChars leaves empty is stored as the free slot "none".
    text = trimControlChars(text);
    nastavitTextRadku(radek, text.isEmpty() ? kVolnaPolozka : text);
}

void Tusporadat_historii::Tl_NahoruClick()
{
    const int radek = vybranyRadek();
    if (radek < 0)
        return;
    // Row 0 cannot move up; the buttons are still refreshed.
    if (radek > 0) {
        prohoditRadky(radek, radek - 1);
        vybratRadek(radek - 1);
    }
    NastavitTlacitkaPresunu();
}

void Tusporadat_historii::Tl_DoluClick()
{
    const int radek = vybranyRadek();
    if (radek < 0)
        return;
    if (radek < kPosledniIndexHistorie) {
        prohoditRadky(radek, radek + 1);
        vybratRadek(radek + 1);
    }
    NastavitTlacitkaPresunu();
}

void Tusporadat_historii::reject()
{
    // done() with Prompts::Cancel replaces QDialog's own rejected result for Esc and the close
    // button as well as Storno.
    done(Prompts::Cancel);
}

bool Tusporadat_historii::eventFilter(QObject *watched, QEvent *event)
{
    // Only a mouse release on the viewport refreshes the buttons; the event still passes on to the
    // list.
    if (watched == m_ui->ListView1->viewport() && event->type() == QEvent::MouseButtonRelease)
        ListView1Click();
    return QDialog::eventFilter(watched, event);
}

QString Tusporadat_historii::textRadku(int radek) const
{
    return m_ui->ListView1->topLevelItem(radek)->text(1);
}

void Tusporadat_historii::nastavitTextRadku(int radek, const QString &text)
{
    QTreeWidgetItem *polozka = m_ui->ListView1->topLevelItem(radek);
    polozka->setText(1, text);
    // The tooltip shows the full text when the column cuts it.
    polozka->setToolTip(1, text);
}

void Tusporadat_historii::prohoditRadky(int radek, int jiny)
{
    // Only the texts are swapped; the items and their numbers stay in place.
    const QString text = textRadku(radek);
    nastavitTextRadku(radek, textRadku(jiny));
    nastavitTextRadku(jiny, text);
}
