#include "workbench/ScriptFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "database/Error.h"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// Windows-1250 from 0x80 up; the five unassigned bytes become the replacement character.
const char16_t kWindows1250[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

QString fromWindows1250(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        text += u < 0x80 ? QChar(u) : QChar(kWindows1250[u - 0x80]);
    }
    return text;
}

ScriptFile::LineEnds commonLineEnds(const QString &text)
{
    qsizetype crLf = 0;
    qsizetype lf = 0;
    qsizetype cr = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text.at(i) == QLatin1Char('\r')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
                ++crLf;
                ++i;
            } else {
                ++cr;
            }
        } else if (text.at(i) == QLatin1Char('\n')) {
            ++lf;
        }
    }
    if (crLf + lf + cr == 0)
        return ScriptFile::nativeLineEnds();
    if (crLf >= lf && crLf >= cr)
        return ScriptFile::LineEnds::CrLf;
    return lf >= cr ? ScriptFile::LineEnds::Lf : ScriptFile::LineEnds::Cr;
}

} // namespace

namespace ScriptFile {

LineEnds nativeLineEnds()
{
#ifdef Q_OS_WIN
    return LineEnds::CrLf;
#else
    return LineEnds::Lf;
#endif
}

QString decode(const QByteArray &bytes, Format *format)
{
    Format found;
    QByteArray body = bytes;
    if (body.startsWith(kByteOrderMark)) {
        found.byteOrderMark = true;
        body.remove(0, 3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (utf8.hasError()) {
        text = fromWindows1250(body);
        found.windows1250 = true;
    }
    found.lineEnds = commonLineEnds(text);
    if (format)
        *format = found;
    return text;
}

QByteArray encode(const QString &text, const Format &format)
{
    const QLatin1String lineEnd(format.lineEnds == LineEnds::CrLf ? "\r\n"
                                : format.lineEnds == LineEnds::Lf ? "\n"
                                                                  : "\r");
    QString out;
    out.reserve(text.size() + text.size() / 32);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += lineEnd;
        } else if (c == QLatin1Char('\n')) {
            out += lineEnd;
        } else {
            out += c;
        }
    }
    QByteArray bytes = format.byteOrderMark ? QByteArray(kByteOrderMark) : QByteArray();
    bytes += out.toUtf8();
    return bytes;
}

QString read(const QString &path, Format *format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Soubor skriptu %1 nelze otevřít: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()),
                        path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Soubor skriptu %1 nelze přečíst: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()),
                        path);
    return decode(bytes, format);
}

void write(const QString &path, const QString &text, const Format &format)
{
    auto failed = [&](const QString &why) {
        return FileError(
            QStringLiteral("Soubor \"%1\" nelze uložit: %2").arg(QDir::toNativeSeparators(path), why), path);
    };
    const QByteArray bytes = encode(text, format);
    // The old file stays whole until the new one is complete on the disk.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw failed(why);
    }
    if (!file.commit())
        throw failed(file.errorString());
}

} // namespace ScriptFile
