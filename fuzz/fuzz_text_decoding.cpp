// The encoding window's three views and the command line's automatic choice on any bytes: no
// view holds a zero character, the decoders that check their input give valid UTF-16, valid
// UTF-8 reads back to the same bytes, and auto picks the view its rule names.
#include "base/text_codec.h"
#include "cli/import_decoding.h"
#include "fuzz_check.h"
#include "import/preview_encoding.h"

namespace {

const QByteArrayView kUtf8Mark = "\xEF\xBB\xBF";

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes = FuzzInput::bytes(data, size);

    const QString ansi = AnsiView(bytes);
    FUZZ_CHECK(!ansi.contains(QChar(u'\0')));
    FUZZ_CHECK(QStringView(ansi).isValidUtf16());
    const qsizetype zero = bytes.indexOf('\0');
    const QByteArrayView beforeZero = zero >= 0 ? bytes.first(zero) : bytes;
    if (isAscii(beforeZero))
        FUZZ_CHECK(ansi == QString::fromLatin1(beforeZero));

    const QString utf8 = Utf8View(bytes);
    FUZZ_CHECK(!utf8.contains(QChar(u'\0')));
    FUZZ_CHECK(QStringView(utf8).isValidUtf16());
    const bool validUtf8 = TextCodec::isValidUtf8(bytes);
    if (validUtf8 && zero < 0)
        FUZZ_CHECK(utf8.toUtf8() == (bytes.startsWith(kUtf8Mark) ? bytes.sliced(3) : bytes));

    const QString unicode = UnicodeView(bytes);
    FUZZ_CHECK(!unicode.contains(QChar(u'\0')));
    FUZZ_CHECK(unicode.size() <= qsizetype(size / 2));

    const QString automatic = decodeImportBytes(bytes, ImportEncoding::Auto);
    FUZZ_CHECK(!automatic.contains(QChar(u'\0')));
    if (bytes.startsWith("\xFF\xFE"))
        FUZZ_CHECK(automatic == unicode);
    else if (!bytes.startsWith("\xFE\xFF"))
        FUZZ_CHECK(automatic == (validUtf8 ? utf8 : ansi));
    else
        FUZZ_CHECK(automatic.size() <= qsizetype(size / 2));

    FUZZ_CHECK(decodeImportBytes(bytes, ImportEncoding::Ansi) == ansi);
    FUZZ_CHECK(decodeImportBytes(bytes, ImportEncoding::Utf8) == utf8);
    FUZZ_CHECK(decodeImportBytes(bytes, ImportEncoding::Unicode) == unicode);
    return 0;
}
