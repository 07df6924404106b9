#include "database/TextTranscoder.h"

#include "database/CharacterSet.h"

TextTranscoder::Converters &TextTranscoder::converters(unsigned charSet)
{
    for (Converters &c : m_converters) {
        if (c.charSet == charSet)
            return c;
    }
    const std::optional<CharacterSet> set = CharacterSet::fromId(charSet & 0xFF);
    // Items of a set without a converter are not converted and never get here.
    const char *codec = set && set->codecName() ? set->codecName() : "UTF-8";
    m_converters.push_back({charSet, codec, nullptr, nullptr});
    return m_converters.back();
}

void TextTranscoder::toUtf8(unsigned charSet, const char *data, size_t size, std::string &out)
{
    Converters &c = converters(charSet);
    if (!c.decoder)
        c.decoder = std::make_unique<QStringDecoder>(c.codec, QStringConverter::Flag::Stateless);
    // Through buffers kept from cell to cell: a large result allocates nothing per cell.
    m_utf16.resize(c.decoder->requiredSpace(qsizetype(size)));
    const QChar *end = c.decoder->appendToBuffer(m_utf16.data(), QByteArrayView(data, qsizetype(size)));
    const QStringView text(m_utf16.constData(), end - m_utf16.constData());
    out.resize(size_t(m_utf8.requiredSpace(text.size())));
    const char *last = m_utf8.appendToBuffer(out.data(), text);
    out.resize(size_t(last - out.data()));
}

bool TextTranscoder::fromUtf8(unsigned charSet, const QByteArray &utf8, QByteArray &out)
{
    Converters &c = converters(charSet);
    if (!c.encoder)
        c.encoder = std::make_unique<QStringEncoder>(c.codec, QStringConverter::Flag::Stateless);
    const QString text = QString::fromUtf8(utf8);
    out = c.encoder->encode(text);
    if (!c.encoder->hasError())
        return true;
    // An encoder keeps its error once it has one.
    c.encoder.reset();
    return false;
}
