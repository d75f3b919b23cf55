#pragma once

#include <QString>

// Where a chosen or dropped file goes: text lists to the encoding window, exchange files to the
// exchange import, everything else nowhere.
enum class ImportRoad { None, TextList, ExchangeFile };

// The extension of a chosen file: its name from the last "." on, dot included; empty when the
// name has no "." or a blank follows the last one.
QString ChosenFileExtension(const QString &path);
// The extension of a dropped file: the text after the last "." of the whole path; the whole path
// when it holds no ".".
QString DroppedFileExtension(const QString &path);

// Letter case never matters: ".txt", ".tv", ".m3u" and ".m3u8" are lists read through the encoding
// window, ".LSX" an exchange file.
ImportRoad RoadOfChosenFile(const QString &path);
// A drop of several files imports none of them.
ImportRoad RoadOfDroppedFile(int count, const QString &extension);
