#include "export/playlist_export.h"

#include "base/m3u_attributes.h"
#include "base/status_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringEncoder>

#include <algorithm>

namespace PlaylistExport {

std::vector<SourceRecord> takeRecords(const std::vector<SourceRow> &rows, ExportRowFilter filter)
{
    std::vector<SourceRecord> records;
    records.reserve(filter == ExportRowFilter::All ? rows.size() : 0);
    for (const SourceRow &row : rows) {
        if (TextExport::rowPasses(row, filter))
            records.push_back(row.record);
    }
    return records;
}

QString m3uHeader(const SourceRecord &record)
{
    QString header = record.attributes.isEmpty() ? QStringLiteral("-1") : record.attributes;
    if (record.group.isEmpty() || HasM3uAttribute(record.attributes, u"group-title")
        || record.options.contains(QStringLiteral("#EXTGRP:"), Qt::CaseInsensitive))
        return header;
    const QChar quote = record.group.contains(u'"') ? u'\'' : u'"';
    return header + QStringLiteral(" group-title=") + quote + record.group + quote;
}

namespace {

void appendLine(QString &text, const QString &line)
{
    text += line;
    text += u'\n';
}

// Encodes pieces of text straight into one growing UTF-8 array: no intermediate UTF-16 copy of
// the whole file. Given a file, it hands the bytes on in chunks instead, so the whole file is never
// held in memory at once.
class Utf8Builder
{
public:
    Utf8Builder() = default;
    explicit Utf8Builder(QFileDevice *file)
        : m_file(file)
    {
    }

    void add(QStringView text)
    {
        const qsizetype most = 3 * text.size();
        if (m_bytes.capacity() - m_size < most)
            m_bytes.reserve(std::max(2 * m_bytes.capacity(), m_size + most + 4096));
        m_bytes.resize(m_bytes.capacity());
        char *end = m_encoder.appendToBuffer(m_bytes.data() + m_size, text);
        m_size = end - m_bytes.constData();
        if (m_file && m_size >= kChunk)
            flush();
    }
    QByteArray take()
    {
        m_bytes.resize(m_size);
        return std::move(m_bytes);
    }
    // Writes what is held to the file; false once any write has failed.
    bool flush()
    {
        if (m_ok && m_size > 0)
            m_ok = m_file->write(m_bytes.constData(), m_size) == m_size;
        m_size = 0;
        return m_ok;
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;
    QStringEncoder m_encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    QByteArray m_bytes;
    qsizetype m_size = 0;
    QFileDevice *m_file = nullptr;
    bool m_ok = true;
};

void addM3u(Utf8Builder &out, const std::vector<SourceRecord> &records)
{
    out.add(u"#EXTM3U\n");
    for (const SourceRecord &record : records) {
        out.add(u"#EXTINF:");
        out.add(m3uHeader(record));
        out.add(u",");
        out.add(record.name);
        out.add(u"\n");
        if (!record.options.isEmpty()) {
            out.add(record.options);
            out.add(u"\n");
        }
        out.add(record.url);
        out.add(u"\n");
    }
}

} // namespace

QByteArray m3uBytes(const std::vector<SourceRecord> &records)
{
    Utf8Builder out;
    addM3u(out, records);
    return out.take();
}

QByteArray tvBoxBytes(const std::vector<SourceRecord> &records)
{
    // Group order is the order of first appearance; records keep their order inside a group.
    QHash<QString, qsizetype> groupIndex;
    std::vector<QString> groups;
    std::vector<std::vector<const SourceRecord *>> members;
    std::vector<const SourceRecord *> ungrouped;
    for (const SourceRecord &record : records) {
        if (record.group.isEmpty()) {
            ungrouped.push_back(&record);
            continue;
        }
        auto found = groupIndex.constFind(record.group);
        if (found == groupIndex.cend()) {
            found = groupIndex.insert(record.group, qsizetype(groups.size()));
            groups.push_back(record.group);
            members.emplace_back();
        }
        members[size_t(*found)].push_back(&record);
    }

    QString text;
    auto appendRecord = [&text](const SourceRecord *record) {
        // The first comma of a line ends the name: a comma inside it would cut the address.
        QString name = record->name;
        name.remove(u',');
        name.remove(u'，');
        text += name;
        text += u',';
        text += record->url;
        if (!record->note.isEmpty()) {
            text += u'$';
            text += record->note;
        }
        text += u'\n';
    };
    for (const SourceRecord *record : ungrouped)
        appendRecord(record);
    for (size_t g = 0; g < groups.size(); ++g) {
        if (!text.isEmpty())
            text += u'\n';
        appendLine(text, groups[g] + QStringLiteral(",#genre#"));
        for (const SourceRecord *record : members[g])
            appendRecord(record);
    }
    return text.toUtf8();
}

QByteArray fileBytes(PlaylistKind kind, const std::vector<SourceRecord> &records)
{
    return kind == PlaylistKind::M3u ? m3uBytes(records) : tvBoxBytes(records);
}

QString exportPath(PlaylistKind kind, const QString &chosenName)
{
    if (kind == PlaylistKind::TvBox)
        return TextExport::exportPath(chosenName, QStringLiteral("txt"));
    if (chosenName.endsWith(QStringLiteral(".m3u8"), Qt::CaseInsensitive))
        return chosenName;
    return TextExport::exportPath(chosenName, QStringLiteral("m3u"));
}

namespace {

QString failureText(const QFileDevice &file)
{
    return file.errorString().isEmpty() ? QStringLiteral("write failed") : file.errorString();
}

bool writeRecords(QFileDevice &file, PlaylistKind kind, const std::vector<SourceRecord> &records)
{
    if (kind == PlaylistKind::M3u) {
        Utf8Builder out(&file);
        addM3u(out, records);
        return out.flush();
    }
    const QByteArray bytes = tvBoxBytes(records);
    return file.write(bytes) == bytes.size();
}

} // namespace

QString writeFile(const QString &path, PlaylistKind kind, const std::vector<SourceRecord> &records)
{
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // A device or pipe has no old contents to keep, and must not be renamed over.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return file.errorString();
        if (!writeRecords(file, kind, records) || !file.flush())
            return failureText(file);
        file.close();
        return file.error() == QFileDevice::NoError ? QString() : failureText(file);
    }
    // Through a temporary file that replaces the old one only once complete: a program ended
    // mid-export, or a failing write, leaves the old list as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!writeRecords(file, kind, records)) {
        const QString error = failureText(file);
        file.cancelWriting();
        return error;
    }
    return file.commit() ? QString() : failureText(file);
}

bool ExportPlaylist(const PlaylistJob &job, StatusLine &status)
{
    status.setText(TextExport::kStarted);
    const QString path = exportPath(job.kind, job.chosenName);
    if (!writeFile(path, job.kind, job.records).isEmpty()) {
        status.setText(TextExport::kFailedPrefix + QDir::toNativeSeparators(path));
        return false;
    }
    status.setText(TextExport::kSucceeded);
    return true;
}

} // namespace PlaylistExport
