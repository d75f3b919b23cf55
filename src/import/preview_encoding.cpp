/*
 * Decodes a file's bytes for the encoding window in one of three ways, chosen by name from the
 * combo box, and cuts each result at its first zero character. UTF-8 and UTF-16 go through one
 * shared decoder setup; ANSI goes to the GBK codec.
 */
#include "import/preview_encoding.h"

#include "base/text_codec.h"

#include <QStringDecoder>

namespace {

QString upToZero(QString text)
{
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

// The mark itself is removed from the bytes, so the decoder sees none and keeps every character.
QString decode(QStringConverter::Encoding encoding, QByteArrayView bytes, QByteArrayView mark)
{
    // The mark is removed only once; with ConvertInitialBom a second mark right after it stays as
    // a U+FEFF character.
    if (bytes.startsWith(mark))
        bytes = bytes.sliced(mark.size());
    // Stateless: a sequence cut off at the end becomes a replacement character, not lost state.
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return upToZero(decoder.decode(bytes));
}

} // namespace

QString PreviewEncodingName(PreviewEncoding encoding)
{
    switch (encoding) {
    case PreviewEncoding::Ansi:
        return QStringLiteral("ANSI");
    case PreviewEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case PreviewEncoding::Unicode:
        return QStringLiteral("Unicode");
    }
    // Reached only for a value outside the three named ones.
    return QString();
}

std::optional<PreviewEncoding> PreviewEncodingFromName(const QString &text)
{
    for (const PreviewEncoding encoding : {PreviewEncoding::Ansi, PreviewEncoding::Utf8, PreviewEncoding::Unicode}) {
        if (text == PreviewEncodingName(encoding))
            return encoding;
    }
    return std::nullopt;
}

QString AnsiView(QByteArrayView bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    // Here the cut is made on the bytes before decoding, not on the decoded text.
    if (zero >= 0)
        bytes = bytes.first(zero);
    return TextCodec::fromGbk(bytes);
}

QString Utf8View(QByteArrayView bytes)
{
    return decode(QStringConverter::Utf8, bytes, "\xEF\xBB\xBF");
}

QString UnicodeView(QByteArrayView bytes)
{
    // Only whole 16-bit units are read: 7 bytes are read as 6, giving 3 characters.
    return decode(QStringConverter::Utf16LE, bytes.first(bytes.size() / 2 * 2), "\xFF\xFE");
}

QString PreviewView(PreviewEncoding encoding, QByteArrayView bytes)
{
    switch (encoding) {
    case PreviewEncoding::Ansi:
        return AnsiView(bytes);
    case PreviewEncoding::Utf8:
        return Utf8View(bytes);
    case PreviewEncoding::Unicode:
        return UnicodeView(bytes);
    }
    return QString();
}
