/*
 * Percent-encodes a text byte by byte over its UTF-8 form, keeping only ASCII letters, digits, "-"
 * and ".".
 */
#include "web/url_encode.h"

namespace {

bool keptAsItIs(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

} // namespace

QString UrlEncode(const QString &text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    // Each byte becomes at most three characters; for example, "a b" becomes "a%20b".
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (keptAsItIs(c)) {
            out += QLatin1Char(c);
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += QLatin1Char('%');
        out += QLatin1Char(kHex[byte >> 4]);
        out += QLatin1Char(kHex[byte & 0x0F]);
    }
    return out;
}
