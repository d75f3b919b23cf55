#pragma once

#include "base/m3u_attributes.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// The kinds of list an import reads. Auto picks one from the content.
enum class ListFormat { Auto, Text, TvBox, M3u };

// "auto", "text", "tvbox", "m3u"; nullopt for any other name.
std::optional<ListFormat> ListFormatFromName(const QString &name);

// M3U when the first non-blank line starts with "#EXTM3U"; TVBox when some line is a group line
// ("Name,#genre#", either comma); plain text otherwise. Never returns Auto.
ListFormat DetectListFormat(QStringView text);

// One source of an M3U or TVBox list, with what it carries beyond name and address.
struct ListEntry
{
    QString name;
    QString url;        // as the list gives it; an M3U address keeps a "|Header=..." suffix
    QString group;      // group-title, #EXTGRP or the TVBox group line
    QString attributes; // the #EXTINF text before the name's comma: duration and attributes
    QString options;    // the #EXTGRP, #EXTVLCOPT and #KODIPROP lines, one per line, as written
    QString note;       // the TVBox "$note" after the address
};

// A TVBox group line gives its group (trimmed, may be empty); any other line gives nullopt.
std::optional<QString> TvBoxGroupOf(QStringView line);

// visit is called for each entry in order and returns false to stop the walk. In an M3U the line
// after #EXTINF is the address as it stands; a line without #EXTINF before it reads as a plain
// list's line ("name,url"; a bare address gets an empty name). Lines without "://" hold no entry.
using ListEntryVisit = std::function<bool(ListEntry &)>;
void ForEachM3uEntry(QStringView text, const ListEntryVisit &visit);
void ForEachTvBoxEntry(QStringView text, const ListEntryVisit &visit);

// The same walks, collected; for tests and small lists.
std::vector<ListEntry> ParseM3u(QStringView text);
std::vector<ListEntry> ParseTvBox(QStringView text);
