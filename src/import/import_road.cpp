/*
 * Sorts a chosen or dropped file into an import road by its extension. Chosen paths give an
 * extension with its dot and dropped ones give it without, so roadOf is handed the dot to put
 * before each known list name before comparing.
 */
#include "import/import_road.h"

namespace {

ImportRoad roadOf(const QString &extension, const QString &dot)
{
    const QString lower = extension.toLower();
    for (const QString &list :
         {QStringLiteral("txt"), QStringLiteral("tv"), QStringLiteral("m3u"), QStringLiteral("m3u8")}) {
        if (lower == dot + list)
            return ImportRoad::TextList;
    }
    if (extension.toUpper() == dot + QStringLiteral("LSX"))
        return ImportRoad::ExchangeFile;
    return ImportRoad::None;
}

} // namespace

QString ChosenFileExtension(const QString &path)
{
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot only in a folder name falls before nameStart, so "x.d/file" gives an empty extension.
    if (dot < nameStart)
        return QString();
    const QString extension = path.sliced(dot);
    return extension.contains(u' ') ? QString() : extension;
}

QString DroppedFileExtension(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? path : path.sliced(dot + 1);
}

ImportRoad RoadOfChosenFile(const QString &path)
{
    return roadOf(ChosenFileExtension(path), QStringLiteral("."));
}

ImportRoad RoadOfDroppedFile(int count, const QString &extension)
{
    if (count != 1)
        return ImportRoad::None;
    return roadOf(extension, QString());
}
