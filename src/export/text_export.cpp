/*
 * Writes the plain text export. takeLines copies the name and URL of each passing row, encodeFile
 * turns them into UTF-8 pieces that open with the byte order mark and end each line with CR LF,
 * and writeFile feeds those pieces either straight into a device or pipe or into a QSaveFile that
 * replaces the target only on commit. ExportTextSources, the routine a worker runs, chains
 * exportPath, writeFile and the status texts. filterText gives the word that rowPasses, and the
 * stored-status filter of the playlist export, look for.
 */
#include "export/text_export.h"

#include "base/status_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

#include <algorithm>

namespace TextExport {

namespace {

// sizeof counts the closing zero, so encodeFile copies one byte less than sizeof: just the three
// mark bytes.
constexpr char kMark[] = "\xEF\xBB\xBF";

} // namespace

QString filterText(ExportRowFilter filter)
{
    switch (filter) {
    case ExportRowFilter::Valid:
        return QStringLiteral("有效");
    case ExportRowFilter::Failed:
        return QStringLiteral("失效");
    case ExportRowFilter::All:
    case ExportRowFilter::Ticked:
        break;
    }
    // All and Ticked end here with an empty word; rowPasses never searches for it, since those
    // cases return before the search.
    return QString();
}

bool rowPasses(const SourceRow &row, ExportRowFilter filter)
{
    switch (filter) {
    case ExportRowFilter::All:
        return true;
    case ExportRowFilter::Ticked:
        return row.ticked;
    case ExportRowFilter::Valid:
    case ExportRowFilter::Failed:
        // A case-insensitive substring match, so any longer status text that contains the word
        // passes too.
        return row.record.status.contains(filterText(filter), Qt::CaseInsensitive);
    }
    // Reached only by a value outside the four enumerators.
    return false;
}

std::vector<ExportLine> takeLines(const std::vector<SourceRow> &rows, ExportRowFilter filter)
{
    std::vector<ExportLine> lines;
    // Only All knows the final count in advance; with the other filters the vector grows as rows
    // pass.
    lines.reserve(filter == ExportRowFilter::All ? rows.size() : 0);
    for (const SourceRow &row : rows) {
        if (rowPasses(row, filter))
            lines.push_back({row.record.name, row.record.url});
    }
    return lines;
}

bool encodeFile(const std::vector<ExportLine> &lines, const QString &separator,
                const std::function<bool(QByteArrayView)> &sink, qsizetype pieceBytes)
{
    // One small buffer, handed on whenever the next line might not fit: UTF-8 takes at most
    // three bytes per UTF-16 unit. A line longer than the buffer gets a buffer of its own size.
    QByteArray buffer(std::max<qsizetype>(pieceBytes, 16), Qt::Uninitialized);
    // out is the write position; the mark opens the buffer and leaves with the first piece.
    char *out = std::copy_n(kMark, sizeof kMark - 1, buffer.data());
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    for (const ExportLine &line : lines) {
        // Worst case for this line: three bytes per UTF-16 unit plus CR LF. A 10-unit name, a
        // 1-unit separator and a 40-unit URL give 3 * 51 + 2 = 155 bytes.
        const qsizetype most = 3 * (line.name.size() + separator.size() + line.url.size()) + 2;
        if (most > buffer.size() - (out - buffer.constData())) {
            // An empty buffer is not handed on, and the first refusing sink ends encoding at once.
            if (out != buffer.constData() && !sink(QByteArrayView(buffer.constData(), out - buffer.constData())))
                return false;
            // Only a line longer than the whole buffer grows it, and the buffer keeps that size
            // for the lines after it.
            if (most > buffer.size())
                buffer.resize(most);
            out = buffer.data();
        }
        // The stateless encoder keeps nothing between calls, so each text is encoded on its own;
        // appendToBuffer returns the end of what it wrote.
        out = encoder.appendToBuffer(out, line.name);
        out = encoder.appendToBuffer(out, separator);
        out = encoder.appendToBuffer(out, line.url);
        *out++ = '\r';
        *out++ = '\n';
    }
    // Always sent, even for an empty list, which gives a file of just the mark; its result is
    // encodeFile's result.
    return sink(QByteArrayView(buffer.constData(), out - buffer.constData()));
}

QByteArray fileBytes(const std::vector<ExportLine> &lines, const QString &separator)
{
    QByteArray bytes;
    // This sink never refuses, so the result of encodeFile can be ignored.
    encodeFile(lines, separator, [&bytes](QByteArrayView piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

QString exportPath(const QString &chosenName, const QString &suffix)
{
    // With suffix "txt", "list.TXT" stays as it is while "list" and "list.tv" become "list.txt"
    // and "list.tv.txt".
    const QString ending = u'.' + suffix;
    if (chosenName.endsWith(ending, Qt::CaseInsensitive))
        return chosenName;
    return chosenName + ending;
}

namespace {

QString failureText(const QFileDevice &file)
{
    // A failed write may leave errorString empty, and an empty text would read as success to
    // callers.
    return file.errorString().isEmpty() ? QStringLiteral("write failed") : file.errorString();
}

bool writeLines(QFileDevice &file, const std::vector<ExportLine> &lines, const QString &separator)
{
    return encodeFile(lines, separator,
                      [&file](QByteArrayView piece) { return file.write(piece.data(), piece.size()) == piece.size(); });
}

// A device or pipe has no old contents to keep, and must not be renamed over: written in place.
QString writeInPlace(const QString &path, const std::vector<ExportLine> &lines, const QString &separator)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The flush is checked before close, so a write failure is reported with its error text.
    if (!writeLines(file, lines, separator) || !file.flush())
        return failureText(file);
    file.close();
    // Closing may still fail while writing out buffered bytes, so the error state is read
    // afterwards.
    return file.error() == QFileDevice::NoError ? QString() : failureText(file);
}

} // namespace

QString writeFile(const QString &path, const std::vector<ExportLine> &lines, const QString &separator)
{
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir())
        return writeInPlace(path, lines, separator);
    // The bytes go to a temporary file beside the target, which replaces the old file only once
    // complete: a program ended mid-export, or a failing write, leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!writeLines(file, lines, separator)) {
        // The reason is taken before the write is cancelled.
        const QString error = failureText(file);
        file.cancelWriting();
        return error;
    }
    // Only commit replaces the target; when it fails, the old file stays.
    return file.commit() ? QString() : failureText(file);
}

bool ExportTextSources(const ExportJob &job, StatusLine &status)
{
    status.setText(kStarted);
    const QString path = exportPath(job.chosenName, job.suffix);
    // The error text itself is not shown: the status names only the path, in the platform's
    // separators.
    if (!writeFile(path, job.lines, job.separator).isEmpty()) {
        status.setText(kFailedPrefix + QDir::toNativeSeparators(path));
        return false;
    }
    status.setText(kSucceeded);
    return true;
}

} // namespace TextExport
