#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The three ways the encoding window can read a file's bytes, in the order the decode-step
// button walks them.
enum class PreviewEncoding { Ansi = 0, Utf8 = 1, Unicode = 2 };

// "ANSI", "UTF-8", "Unicode": the combo box items.
QString PreviewEncodingName(PreviewEncoding encoding);
// The view whose name equals text exactly; nullopt for any other text.
std::optional<PreviewEncoding> PreviewEncodingFromName(const QString &text);

// Each view ends at its first zero character, as an edit box shows text.
// ANSI: GBK (decoded as GB18030, its superset), up to the first zero byte.
QString AnsiView(QByteArrayView bytes);
// UTF-8; a byte-order mark at the start is dropped, invalid bytes become U+FFFD.
QString Utf8View(QByteArrayView bytes);
// UTF-16 little-endian; a byte-order mark at the start is dropped, a final odd byte is ignored.
QString UnicodeView(QByteArrayView bytes);

QString PreviewView(PreviewEncoding encoding, QByteArrayView bytes);
