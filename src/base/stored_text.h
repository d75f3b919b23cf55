#pragma once

#include <QByteArray>
#include <QString>

// Caption texts are kept scrambled in the program: hexadecimal pairs of the GBK bytes, each
// combined with a one-byte mask, followed by a 9-character tag taken from the MD5 of a key.
namespace StoredText {

QString decode(const QString &stored, const QString &key);
QString encode(const QString &plain, const QString &key); // used by tools/scramble_caption

// The key, the mask and the two stored caption parts of this program.
extern const char kCaptionKey[];
extern const unsigned char kMask;
extern const char kCaptionHead[];
extern const char kCaptionTail[];

// The window caption: head + "1.4" + tail.
QString windowCaption();

} // namespace StoredText
