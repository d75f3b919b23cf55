#include "text_export.h"

#include "app/status_line.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

namespace TextExport {

namespace {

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
        return row.record.status.contains(filterText(filter), Qt::CaseInsensitive);
    }
    return false;
}

QByteArray fileBytes(const std::vector<SourceRow> &rows, ExportRowFilter filter, const QString &separator)
{
    // Size the buffer once: UTF-8 takes at most three bytes per UTF-16 unit.
    qsizetype units = 0;
    for (const SourceRow &row : rows) {
        if (rowPasses(row, filter))
            units += row.record.name.size() + separator.size() + row.record.url.size() + 2;
    }
    QByteArray bytes(qsizetype(sizeof kMark - 1) + 3 * units, Qt::Uninitialized);
    char *out = bytes.data();
    out = std::copy_n(kMark, sizeof kMark - 1, out);
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    for (const SourceRow &row : rows) {
        if (!rowPasses(row, filter))
            continue;
        out = encoder.appendToBuffer(out, row.record.name);
        out = encoder.appendToBuffer(out, separator);
        out = encoder.appendToBuffer(out, row.record.url);
        *out++ = '\r';
        *out++ = '\n';
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

QString exportPath(const QString &chosenName, const QString &suffix)
{
    const QString ending = u'.' + suffix;
    if (chosenName.endsWith(ending, Qt::CaseInsensitive))
        return chosenName;
    return chosenName + ending;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        return error.isEmpty() ? QStringLiteral("write failed") : error;
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return QString();
}

bool ExportTextSources(const ExportJob &job, StatusLine &status)
{
    status.setText(kStarted);
    const QByteArray bytes = fileBytes(job.rows, job.filter, job.separator);
    const QString path = exportPath(job.chosenName, job.suffix);
    if (!writeFile(path, bytes).isEmpty()) {
        status.setText(kFailedPrefix + QDir::toNativeSeparators(path));
        return false;
    }
    status.setText(kSucceeded);
    return true;
}

} // namespace TextExport
