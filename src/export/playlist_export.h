#pragma once

#include "export/text_export.h"
#include "store/source_record.h"

#include <QByteArray>
#include <QString>

#include <vector>

class DbConnection;
class StatusLine;

// The two playlist forms an export can write besides the plain text list.
enum class PlaylistKind { M3u, TvBox };

namespace PlaylistExport {

inline const QString kM3uDialogFilter = QStringLiteral("M3U播放列表|*.m3u;*.m3u8");
inline const QString kTvBoxDialogFilter = QStringLiteral("TVBox列表|*.txt");

// The records of the rows that pass the filter, in grid order (their texts are shared, not copied).
std::vector<SourceRecord> takeRecords(const std::vector<SourceRow> &rows, ExportRowFilter filter);
// The same, moved out of rows the caller no longer needs: no second copy of every record.
std::vector<SourceRecord> takeRecords(std::vector<SourceRow> &&rows, ExportRowFilter filter);

// The #EXTINF text before the name that a record is written with: its own attributes as it came
// (a duration of -1 when it has none), and a group-title when its group is not written otherwise.
QString m3uHeader(const SourceRecord &record);

// UTF-8 without a mark. M3U: "#EXTM3U", then per record its #EXTINF line, its option lines and
// its address. TVBox: the records without a group first, then each group under its
// "group,#genre#" line in the order the groups first appear; a line per record, "name,url" with
// "$note" when it has one (a name loses its commas, which the form cannot carry).
QByteArray m3uBytes(const std::vector<SourceRecord> &records);
QByteArray tvBoxBytes(const std::vector<SourceRecord> &records);
QByteArray fileBytes(PlaylistKind kind, const std::vector<SourceRecord> &records);

// The chosen name with the kind's ending appended unless it already has one (".m3u" or ".m3u8";
// ".txt"), letter case ignored.
QString exportPath(PlaylistKind kind, const QString &chosenName);

// Creates or replaces the file; the error text, empty on success.
QString writeFile(const QString &path, PlaylistKind kind, const std::vector<SourceRecord> &records);

// Writes the store's records that pass the filter (All, Valid or Failed: ticks live only in the
// grid) as an M3U file, streamed from the store a record at a time: the same bytes as writeFile
// with the records readAll gives, without holding them. A failed read leaves the old file as it
// was. written counts the records written.
bool writeStoreM3u(DbConnection &connection, const QString &path, ExportRowFilter filter, qint64 *written = nullptr,
                   QString *error = nullptr);

struct PlaylistJob
{
    PlaylistKind kind = PlaylistKind::M3u;
    std::vector<SourceRecord> records;
    QString chosenName;
};

// The writer, run on a worker, with the status texts of the text export. Returns whether the file
// was written.
bool ExportPlaylist(const PlaylistJob &job, StatusLine &status);

} // namespace PlaylistExport
