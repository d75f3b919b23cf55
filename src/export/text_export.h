#pragma once

#include "store/source_record.h"

#include <QByteArray>
#include <QString>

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

// The file: the UTF-8 mark, then name + separator + URL + CR LF for every row that passes, in
// grid order. Nothing is quoted; the file ends right after its last line.
QByteArray fileBytes(const std::vector<SourceRow> &rows, ExportRowFilter filter, const QString &separator);

// The chosen name with "." + suffix appended, unless it already ends so (letter case ignored).
QString exportPath(const QString &chosenName, const QString &suffix);

// Creates or replaces the file with the bytes; the error text, empty on success.
QString writeFile(const QString &path, const QByteArray &bytes);

// What the export worker is handed when the command starts: values only.
struct ExportJob
{
    std::vector<SourceRow> rows; // the grid as it showed when the command started
    ExportRowFilter filter = ExportRowFilter::All;
    QString chosenName;
    QString separator;
    QString suffix;
};

// The writer, run on a worker: builds the bytes, writes the file and reports on the status line.
// Returns whether the file was written.
bool ExportTextSources(const ExportJob &job, StatusLine &status);

} // namespace TextExport
