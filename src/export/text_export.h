#pragma once

#include "store/source_record.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class StatusLine;

// Which rows a text export takes.
enum class ExportRowFilter { Valid, All, Ticked, Failed };

namespace TextExport {

inline const QString kStarted = QStringLiteral("正在导出节目源请耐心等待.....");
inline const QString kSucceeded = QStringLiteral("节目源导出成功！");
inline const QString kFailedPrefix = QStringLiteral("节目源导出失败！无法写入文件：");
inline const QString kDialogFilter = QStringLiteral("导出|*.txt;*.tv");

// The word a Valid or Failed export looks for in 检测信息; empty for All and Ticked.
QString filterText(ExportRowFilter filter);

bool rowPasses(const SourceRow &row, ExportRowFilter filter);

// The name and URL of one row that an export writes.
struct ExportLine
{
    QString name;
    QString url;
};

// The rows that pass the filter, in grid order. Taken on the UI thread when the command starts:
// only the two texts are copied (shared, not duplicated), so the grid is free again at once.
std::vector<ExportLine> takeLines(const std::vector<SourceRow> &rows, ExportRowFilter filter);

// The file: the UTF-8 mark, then name + separator + URL + CR LF for every line. Nothing is
// quoted; the file ends right after its last line. The bytes go to sink in pieces of about
// pieceBytes, in order; encoding stops, with false, as soon as the sink returns false.
bool encodeFile(const std::vector<ExportLine> &lines, const QString &separator,
                const std::function<bool(QByteArrayView)> &sink, qsizetype pieceBytes = 1 << 20);
// The same bytes in one array.
QByteArray fileBytes(const std::vector<ExportLine> &lines, const QString &separator);

// The chosen name with "." + suffix appended, unless it already ends so (letter case ignored).
QString exportPath(const QString &chosenName, const QString &suffix);

// Creates or replaces the file with the encoded lines, all or nothing: until the last byte is
// written the old file stays as it was. The error text, empty on success.
QString writeFile(const QString &path, const std::vector<ExportLine> &lines, const QString &separator);

// What the export worker is handed when the command starts: values only.
struct ExportJob
{
    std::vector<ExportLine> lines; // the rows that passed, as the grid showed them at the start
    QString chosenName;
    QString separator;
    QString suffix;
};

// The writer, run on a worker: builds the bytes, writes the file and reports on the status line.
// Returns whether the file was written.
bool ExportTextSources(const ExportJob &job, StatusLine &status);

} // namespace TextExport
