#pragma once

#include <memory>

#include <QDialog>
#include <QStringList>

class Prompts;
class QTreeWidgetItem;

namespace Ui {
class Tusporadat_historii;
}

// History organizer: edits a copy of the history; the caller takes radky() over on result 1.
class Tusporadat_historii : public QDialog
{
    Q_OBJECT

public:
    Tusporadat_historii(const QStringList &seznam, Prompts &prompts, QWidget *parent = nullptr);
    ~Tusporadat_historii() override;

    // The twenty texts of the second column, row i for history entry i.
    QStringList radky() const;
    // Index of the selected row, -1 when none is selected.
    int vybranyRadek() const;
    void vybratRadek(int radek);

    void ListView1Click();
    void NastavitTlacitkaPresunu();
    void Tl_SmazatClick();
    void Tl_SmazatNeexistClick();
    void Tl_SmazatVseClick();
    void Tl_OpravaClick();
    void Tl_NahoruClick();
    void Tl_DoluClick();

    // Every way of cancelling closes with the Cancel result.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString textRadku(int radek) const;
    void nastavitTextRadku(int radek, const QString &text);
    void prohoditRadky(int radek, int jiny);

    std::unique_ptr<Ui::Tusporadat_historii> m_ui;
    Prompts &m_prompts;
};
