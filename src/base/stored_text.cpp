/*
 * Produces and reverses the scrambled caption format. encode turns text into GBK bytes, masks each
 * byte with kMask, writes them as uppercase hex and appends a tag made from the key's MD5. decode
 * checks the tag first, then undoes the hex and the mask. windowCaption decodes the two stored
 * parts and joins them around the literal "1.4".
 */
#include "base/stored_text.h"

#include "base/text_codec.h"

#include <QCryptographicHash>

namespace StoredText {

const char kCaptionKey[] = "ShuXiaKeyLivesTv";
const unsigned char kMask = 0x5A;
// Produced by tools/scramble_caption with the key and mask above.
const char kCaptionHead[] = "8AFB90BA95E17AFBF07A8CEBE8FFE7809EE58EEEE3869AB789B1E6B6E8B87A0CE8E32D2F5";
const char kCaptionTail[] = "7AFBFE7A1633342F227AEABCE8E32D2F5";

namespace {

QString tagOf(const QString &key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex();
    // The tag is nine hex digits of the MD5, starting at the third, in upper case to match the
    // uppercase hex that encode writes.
    return QString::fromLatin1(digest.mid(2, 9)).toUpper();
}

} // namespace

QString decode(const QString &stored, const QString &key)
{
    // A different key, or a text shorter than the tag, gives a null string instead of wrongly
    // unmasked bytes.
    if (stored.size() < 9 || stored.right(9) != tagOf(key))
        return QString();
    const QByteArray hex = stored.left(stored.size() - 9).toLatin1();
    QByteArray bytes = QByteArray::fromHex(hex);
    for (char &byte : bytes)
        byte = char(static_cast<unsigned char>(byte) ^ kMask);
    return TextCodec::fromGbk(bytes);
}

QString encode(const QString &plain, const QString &key)
{
    QByteArray bytes = TextCodec::toGbk(plain);
    for (char &byte : bytes)
        byte = char(static_cast<unsigned char>(byte) ^ kMask);
    return QString::fromLatin1(bytes.toHex().toUpper()) + tagOf(key);
}

QString windowCaption()
{
    const QString key = QString::fromLatin1(kCaptionKey);
    // A part that fails its tag check contributes nothing, so the caption then holds only the
    // rest.
    return decode(QString::fromLatin1(kCaptionHead), key) + QStringLiteral("1.4")
           + decode(QString::fromLatin1(kCaptionTail), key);
}

} // namespace StoredText
