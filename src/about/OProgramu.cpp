/*
 * Builds and shows the About dialog and supplies the texts it shows. The version comes from the
 * executable's version resource on Windows, or from a version macro set at build time elsewhere,
 * and the rights line ends at the current year. The dialog is laid out by absolute positions in
 * two columns, with a running top coordinate that each row moves down. Its home-page label opens
 * the shared web address through Prompts. VytvoritOProgramu returns the built window unshown;
 * ZobrazitOProgramu has Prompts run it and frees it afterwards.
 */
#include "about/OProgramu.h"

#include "about/Adresy.h"
#include "about/LinkLabel.h"
#include "ui/Prompts.h"

#include <vector>

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#ifdef Q_OS_WIN
#include <iterator>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {
constexpr int kLevySloupec = 48;
// Values start 140 pixels right of the captions, at x 188.
constexpr int kSloupecHodnot = kLevySloupec + 140;
const QColor kNamornickaModra(0x00, 0x00, 0x80);

// Sets the name, text and position, then sizes the label to fit its text in the current font; a
// caller that changes the font later must call adjustSize again.
QLabel *pridatPopisek(QLabel *popisek, const char *jmeno, int left, int top, const QString &text)
{
    popisek->setObjectName(QLatin1String(jmeno));
    popisek->setText(text);
    popisek->move(left, top);
    popisek->adjustSize();
    return popisek;
}

// WindowText is the palette role a label paints its text in.
void nastavitBarvuTextu(QLabel *popisek, const QColor &barva)
{
    QPalette paleta = popisek->palette();
    paleta.setColor(QPalette::WindowText, barva);
    popisek->setPalette(paleta);
}
} // namespace

QString FormatovatVerzi(const QString &fourPartVersion)
{
    const QStringList casti = fourPartVersion.split(QLatin1Char('.'));
    if (casti.size() < 3 || casti.size() > 4)
        return QString();
    std::vector<int> cisla;
    for (const QString &cast : casti) {
        // Only nonempty runs of ASCII digits pass, so "1.2.x", signs and spaces are refused before
        // toInt; a digit run too long for int makes toInt fail and is refused too.
        bool ok = !cast.isEmpty();
        for (const QChar c : cast)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const int cislo = ok ? cast.toInt(&ok) : -1;
        // A version resource holds 16-bit numbers.
        if (!ok || cislo > 0xFFFF)
            return QString();
        cisla.push_back(cislo);
    }
    return QString::asprintf("%d.%d.%d", cisla[0], cisla[1], cisla[2]);
}

QString VerzeProgramu()
{
#ifdef Q_OS_WIN
    wchar_t cesta[MAX_PATH * 4];
    const DWORD delka = GetModuleFileNameW(nullptr, cesta, static_cast<DWORD>(std::size(cesta)));
    // A length equal to the buffer size means the path was cut off, so it is refused just like a
    // failure.
    if (delka == 0 || delka >= std::size(cesta))
        return QString();
    DWORD handle = 0;
    const DWORD velikost = GetFileVersionInfoSizeW(cesta, &handle);
    if (velikost == 0)
        return QString();
    std::vector<unsigned char> data(velikost);
    if (!GetFileVersionInfoW(cesta, 0, velikost, data.data()))
        return QString();
    VS_FIXEDFILEINFO *info = nullptr;
    UINT delkaInfo = 0;
    // The root block "\\" holds the fixed file info; a missing or shorter block is refused.
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&info), &delkaInfo) || !info ||
        delkaInfo < sizeof(VS_FIXEDFILEINFO))
        return QString();
    // The most significant word holds the major and minor numbers, and the high half of the least
    // significant word holds the third; the fourth is dropped, as in FormatovatVerzi.
    return QString::asprintf("%d.%d.%d", int(HIWORD(info->dwFileVersionMS)),
                             int(LOWORD(info->dwFileVersionMS)), int(HIWORD(info->dwFileVersionLS)));
#elif defined(VELURION_VERSION)
    return FormatovatVerzi(QStringLiteral(VELURION_VERSION));
#else
    return QString();
#endif
}

QString TextAutorskychPrav(int rok)
{
    // rok becomes the closing year of the range after the dash.
    return QStringLiteral("© 2024–%1 Velurion s.r.o., všechna práva vyhrazena").arg(rok);
}

std::unique_ptr<QDialog> VytvoritOProgramu(Prompts &prompts, QWidget *parent, const QString &titul,
                                           const QString &verze, const QString &licence)
{
    auto okno = std::make_unique<QDialog>(parent);
    QDialog *o = okno.get();
    o->setWindowTitle(QStringLiteral("O programu"));
    // Removes the context help button from the title bar.
    o->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette paleta = o->palette();
    paleta.setColor(QPalette::Window, Qt::white);
    o->setPalette(paleta);
    // Without automatic fill, the white Window colour set on the palette would not be painted.
    o->setAutoFillBackground(true);

    int top = 16;
    QLabel *titulek = pridatPopisek(new QLabel(o), "La_Titul", kLevySloupec, top, titul);
    QFont pismo = titulek->font();
    pismo.setPointSize(24);
    pismo.setBold(true);
    pismo.setItalic(true);
    titulek->setFont(pismo);
    nastavitBarvuTextu(titulek, kNamornickaModra);
    // Refits the title to its larger font, because pridatPopisek sized it for the default one.
    titulek->adjustSize();
    top += 56;

    const struct
    {
        const char *jmenoPopisu;
        const char *popis;
        const char *jmenoHodnoty;
        QString hodnota;
    } radky[] = {
        {"La_VerzeProgramu", "Verze programu:", "La_CisloVerze", verze},
        {"La_Licence", "Licence produktu:", "La_StavLicence", licence},
        {"La_AutorProgramu", "Autor programu:", "La_Autor", QStringLiteral("Velurion s.r.o.")},
        {"La_HotLine", "HotLine:", "La_Telefon", QStringLiteral("+420 800 123 456 (Po–Pá 8–16 h)")},
        // The closing year follows the calendar, so the text never goes stale.
        {"La_Copyright", "Copyright:", "La_AutorskaPrava", TextAutorskychPrav(QDate::currentDate().year())},
    };
    // Each row puts its caption at x 48 and its value at x 188, and rows are 24 pixels apart.
    // After the title, top is 72, so the five rows sit at 72 through 168 and leave top at 192.
    for (const auto &radek : radky) {
        pridatPopisek(new QLabel(o), radek.jmenoPopisu, kLevySloupec, top, QString::fromUtf8(radek.popis));
        pridatPopisek(new QLabel(o), radek.jmenoHodnoty, kSloupecHodnot, top, radek.hodnota);
        top += 24;
    }

    pridatPopisek(new QLabel(o), "La_DomovskaStranka", kLevySloupec, top,
                  QStringLiteral("Domovská stránka:"));
    // The click handler keeps a reference to prompts, so prompts must outlive the dialog.
    auto *odkaz = new LinkLabel(o);
    nastavitBarvuTextu(odkaz, kNamornickaModra);
    pridatPopisek(odkaz, "La_URL", kSloupecHodnot, top, QString::fromLatin1(kDomovskaStranka));
    // The outcome of the browser launch is of no concern here.
    QObject::connect(odkaz, &LinkLabel::clicked, o,
                     [&prompts] { prompts.openUrl(QUrl(QString::fromLatin1(kDomovskaStranka))); });
    top += 24;

    auto *ok = new QPushButton(QStringLiteral("Ok"), o);
    ok->setObjectName(QStringLiteral("Tl_Ok"));
    // With the home-page row at 192, top is 216 here. The button therefore sits at y 236, and the
    // window is 285 high, 24 pixels below the button's bottom edge.
    ok->setGeometry(380, top + 20, 75, 25);
    ok->setDefault(true);
    // Ok rejects, so the result is the same as closing the window with Esc or the title bar.
    QObject::connect(ok, &QPushButton::clicked, o, &QDialog::reject);

    o->setFixedSize(550, top + 69);
    return okno;
}

void ZobrazitOProgramu(Prompts &prompts, QWidget *parent, const QString &titul, const QString &verze,
                       const QString &licence)
{
    // The window is destroyed when this function returns, once execDialog has finished with it.
    const std::unique_ptr<QDialog> okno = VytvoritOProgramu(prompts, parent, titul, verze, licence);
    prompts.execDialog(*okno);
}
