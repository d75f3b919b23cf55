/*
 * Turns the raw bytes of a list file into text, either through the view the user named or, for
 * auto, by looking first at a byte-order mark and then at UTF-8 validity.
 */
#include "cli/import_decoding.h"

#include "base/text_codec.h"
#include "import/preview_encoding.h"

#include <QStringDecoder>

// Matches exact lowercase names only; any other spelling yields nullopt.
std::optional<ImportEncoding> importEncodingFromName(const QString &name)
{
    if (name == QStringLiteral("auto"))
        return ImportEncoding::Auto;
    if (name == QStringLiteral("ansi"))
        return ImportEncoding::Ansi;
    if (name == QStringLiteral("utf-8"))
        return ImportEncoding::Utf8;
    if (name == QStringLiteral("unicode"))
        return ImportEncoding::Unicode;
    return std::nullopt;
}

namespace {

// Big-endian UTF-16 has its own mark; the window's Unicode view reads little-endian only.
QString bigEndianView(QByteArrayView bytes)
{
    bytes = bytes.sliced(2);
    QStringDecoder decoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
    // The two-byte mark is already dropped; an odd trailing byte is cut too, so only whole 16-bit
    // units are decoded: 7 bytes after the mark give 3 characters.
    QString text = decoder.decode(bytes.first(bytes.size() / 2 * 2));
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

} // namespace

QString decodeImportBytes(QByteArrayView bytes, ImportEncoding encoding)
{
    switch (encoding) {
    case ImportEncoding::Ansi:
        return AnsiView(bytes);
    case ImportEncoding::Utf8:
        return Utf8View(bytes);
    case ImportEncoding::Unicode:
        return UnicodeView(bytes);
    case ImportEncoding::Auto:
        break;
    }
    // The marks are tested before UTF-8 validity, so a marked UTF-16 file never falls through to
    // the UTF-8 or ANSI views.
    if (bytes.startsWith("\xFF\xFE"))
        return UnicodeView(bytes);
    if (bytes.startsWith("\xFE\xFF"))
        return bigEndianView(bytes);
    if (TextCodec::isValidUtf8(bytes))
        return Utf8View(bytes);
    return AnsiView(bytes);
}
