#pragma once

#include <QByteArray>
#include <QString>

// GBK (as GB18030, its superset) at the edges of the program: older settings files and the
// "ANSI" view of imported lists. Inside, text is QString.
namespace TextCodec {
QString fromGbk(QByteArrayView bytes);
QByteArray toGbk(const QString &text);
bool isValidUtf8(QByteArrayView bytes);
} // namespace TextCodec
