/*
 * Converts between QString and GB18030 bytes through Qt's string converters, and checks whether
 * bytes form well-formed UTF-8.
 */
#include "base/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace TextCodec {

QString fromGbk(QByteArrayView bytes)
{
    QStringDecoder decoder("GB18030");
    // When Qt offers no GB18030 converter, decoding falls back to Latin-1; toGbk below falls back
    // to UTF-8 in the same case.
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QByteArray toGbk(const QString &text)
{
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        return text.toUtf8();
    return encoder.encode(text);
}

bool isValidUtf8(QByteArrayView bytes)
{
    // A stateless decoder reports an incomplete sequence at the end as an error, instead of
    // keeping it for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes); // decoding happens on conversion
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

} // namespace TextCodec
