#include "workbench/ScriptFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "database/AtomicFile.h"
#include "database/Error.h"
#include "database/LegacyText.h"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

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
        text = LegacyText::fromWindows1250(body);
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
    // The old file stays whole until the new one is complete on the disk.
    AtomicFile file(path);
    file.write(encode(text, format));
    file.commit();
}

} // namespace ScriptFile
