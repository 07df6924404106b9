#include "history/Historie.h"

#include "history/IniFile.h"

namespace {
const char kSekceHistorie[] = "Historie";

QByteArray klicHistorie(int i)
{
    return "Hist" + QByteArray::number(i + 1);
}

// A path with a line break or another control character is never kept: written to the file it
// would end its line and turn the rest into keys of its own.
bool LzeUlozit(const QString &text)
{
    return !trimControlChars(text).isEmpty() && IniFile::canHold(text);
}
} // namespace

void NacistHistorii(const QString &iniPath, QStringList &seznam, int high)
{
    const IniFile ini(iniPath);
    QStringList nacteny;
    nacteny.reserve(high + 1);
    for (int i = 0; i <= high; ++i) {
        const QString text = ini.value(kSekceHistorie, klicHistorie(i).constData()).value_or(kVolnaPolozka);
        nacteny.append(LzeUlozit(text) ? text : kVolnaPolozka);
    }
    seznam = nacteny;
}

void UlozitHistorii(const QString &iniPath, const QStringList &seznam, int high)
{
    IniFile ini(iniPath);
    for (int i = 0; i <= high; ++i)
        ini.setValue(kSekceHistorie, klicHistorie(i).constData(),
                     i < seznam.size() && LzeUlozit(seznam.at(i)) ? seznam.at(i) : kVolnaPolozka);
    ini.save();
}

bool PridatDoHistorie(const QString &file, QStringList &seznam, int high)
{
    while (seznam.size() <= high)
        seznam.append(kVolnaPolozka);
    if (!IniFile::canHold(file))
        return false;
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
        seznam[i] = LzeUlozit(text) ? text : kVolnaPolozka;
    }
}
