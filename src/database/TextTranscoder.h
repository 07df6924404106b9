#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <memory>
#include <string>
#include <vector>

// Converts the text of cells between an engine's character set and UTF-8, keeping a converter
// for each set it meets, so a result of many rows opens each converter once. Converters keep
// state: one transcoder per fetch or write, on one thread.
class TextTranscoder
{
public:
    // The bytes of the set (a number of CharacterSet) as UTF-8 into out, replacing what it held;
    // bytes that are not text of the set become replacement characters.
    void toUtf8(unsigned charSet, const char *data, size_t size, std::string &out);
    // UTF-8 text in the set into out; false when a character has no code in the set.
    bool fromUtf8(unsigned charSet, const QByteArray &utf8, QByteArray &out);

private:
    // Held apart: an ICU converter must not move once it has converted.
    struct Converters
    {
        unsigned charSet;
        const char *codec;
        std::unique_ptr<QStringDecoder> decoder;
        std::unique_ptr<QStringEncoder> encoder;
    };
    Converters &converters(unsigned charSet);

    std::vector<Converters> m_converters;
    QString m_utf16;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};
