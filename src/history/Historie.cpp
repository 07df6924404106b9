#include "history/Historie.h"

#include <stdexcept>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Only the UTF-8 char interface is used, so no wide-character conversion is needed.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {
const char kSekceHistorie[] = "Historie";
const char kSekcePripojeni[] = "Pripojeni";

QByteArray klicHistorie(int i)
{
    return "Hist" + QByteArray::number(i + 1);
}

// CSimpleIniA compares section and key names without regard to ASCII letter case.
void nacistSoubor(const QString &iniPath, CSimpleIniA &ini)
{
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetSpaces(false);
    QFile file(iniPath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Soubor nastavení \"%1\" nelze přečíst: %2")
                                     .arg(QDir::toNativeSeparators(iniPath), file.errorString())
                                     .toStdString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Soubor nastavení \"%1\" nelze přečíst: %2")
                                     .arg(QDir::toNativeSeparators(iniPath), file.errorString())
                                     .toStdString());
    if (ini.LoadData(data.constData(), static_cast<size_t>(data.size())) < 0)
        throw std::runtime_error(QStringLiteral("Soubor nastavení \"%1\" nelze zpracovat.")
                                     .arg(QDir::toNativeSeparators(iniPath))
                                     .toStdString());
}

// SimpleIni ends lines the platform's way and puts two blank lines between sections;
// the file always uses CR LF and at most one blank line in a row.
QByteArray upravitKonceRadku(const std::string &text)
{
    QByteArray out;
    out.reserve(static_cast<int>(text.size() + text.size() / 16 + 2));
    bool predchoziPrazdny = true; // no blank line at the start either
    size_t zacatek = 0;
    while (zacatek < text.size()) {
        size_t konec = text.find('\n', zacatek);
        if (konec == std::string::npos)
            konec = text.size();
        size_t delka = konec - zacatek;
        if (delka > 0 && text[zacatek + delka - 1] == '\r')
            --delka;
        const bool prazdny = delka == 0;
        if (!(prazdny && predchoziPrazdny)) {
            out.append(text.data() + zacatek, static_cast<int>(delka));
            out.append("\r\n");
        }
        predchoziPrazdny = prazdny;
        zacatek = konec + 1;
    }
    return out;
}

[[noreturn]] void chybaZapisu(const QString &iniPath, const QString &duvod)
{
    throw std::runtime_error(QStringLiteral("Soubor nastavení \"%1\" nelze uložit: %2")
                                 .arg(QDir::toNativeSeparators(iniPath), duvod)
                                 .toStdString());
}
} // namespace

void NacistHistorii(const QString &iniPath, QStringList &seznam, int high)
{
    CSimpleIniA ini;
    nacistSoubor(iniPath, ini);
    QStringList nacteny;
    nacteny.reserve(high + 1);
    for (int i = 0; i <= high; ++i) {
        const char *hodnota = ini.GetValue(kSekceHistorie, klicHistorie(i).constData(), "none");
        const QString text = QString::fromUtf8(hodnota);
        nacteny.append(OrezatZnaky(text).isEmpty() ? kVolnaPolozka : text);
    }
    seznam = nacteny;
}

void UlozitHistorii(const QString &iniPath, const QStringList &seznam, int high)
{
    CSimpleIniA ini;
    nacistSoubor(iniPath, ini);
    for (int i = 0; i <= high; ++i) {
        const QByteArray hodnota = (i < seznam.size() ? seznam.at(i) : kVolnaPolozka).toUtf8();
        if (ini.SetValue(kSekceHistorie, klicHistorie(i).constData(), hodnota.constData()) < 0)
            chybaZapisu(iniPath, QStringLiteral("nedostatek paměti"));
    }
    std::string text;
    if (ini.Save(text) < 0)
        chybaZapisu(iniPath, QStringLiteral("nedostatek paměti"));

    // A crash or a full disk must never leave a truncated file behind.
    QSaveFile file(iniPath);
    if (!file.open(QIODevice::WriteOnly))
        chybaZapisu(iniPath, file.errorString());
    const QByteArray data = upravitKonceRadku(text);
    if (file.write(data) != data.size())
        chybaZapisu(iniPath, file.errorString());
    if (!file.commit())
        chybaZapisu(iniPath, file.errorString());
}

bool PridatDoHistorie(const QString &file, QStringList &seznam, int high)
{
    while (seznam.size() <= high)
        seznam.append(kVolnaPolozka);
    const QString hledany = file.toLower();
    int k = -1;
    for (int i = 0; i <= high; ++i) {
        if (seznam.at(i).toLower() == hledany) {
            k = i;
            break;
        }
    }
    if (k == 0)
        return false;
    // Not found: the last entry is dropped; found: the old entry k is overwritten.
    for (int i = (k < 0 ? high : k); i >= 1; --i)
        seznam[i] = seznam.at(i - 1);
    seznam[0] = file;
    return true;
}

void PrevzitHistoriiZeSeznamu(const QStringList &radky, QStringList &seznam, int high)
{
    while (seznam.size() <= high)
        seznam.append(kVolnaPolozka);
    for (int i = 0; i <= high; ++i) {
        const QString text = i < radky.size() ? radky.at(i) : QString();
        seznam[i] = OrezatZnaky(text).isEmpty() ? kVolnaPolozka : text;
    }
}

void NacistUcet(const QString &iniPath, QString &uzivatel, QString &heslo)
{
    CSimpleIniA ini;
    nacistSoubor(iniPath, ini);
    const char *u = ini.GetValue(kSekcePripojeni, "Uzivatel", nullptr);
    const char *h = ini.GetValue(kSekcePripojeni, "Heslo", nullptr);
    uzivatel = u ? QString::fromUtf8(u) : QStringLiteral("SYSDBA");
    heslo = h ? QString::fromUtf8(h) : QStringLiteral("tulipwand");
}
