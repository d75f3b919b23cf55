#pragma once

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// The attributes of an #EXTINF header (`-1 tvg-id="1" group-title='A'`), in order: key as
// written, value without its quotes. A value may be double-quoted, single-quoted or bare.
std::vector<std::pair<QString, QString>> M3uAttributes(QStringView header);
// The value of the attribute named key (letter case ignored); null when it is missing.
QString M3uAttribute(QStringView header, QStringView key);
// Whether the attribute named key is there (letter case ignored), without copying any text.
bool HasM3uAttribute(QStringView header, QStringView key);

// Where the name of an #EXTINF line begins: right after its first comma outside quotes; -1 when
// there is none. line is the text after "#EXTINF:".
qsizetype M3uNameStart(QStringView line);
