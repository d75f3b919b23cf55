#include "export/playlist_export.h"

#include "base/m3u_attributes.h"
#include "base/status_line.h"
#include "store/source_cursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <functional>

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

std::vector<SourceRecord> takeRecords(std::vector<SourceRow> &&rows, ExportRowFilter filter)
{
    std::vector<SourceRecord> records;
    records.reserve(filter == ExportRowFilter::All ? rows.size() : 0);
    for (SourceRow &row : rows) {
        if (TextExport::rowPasses(row, filter))
            records.push_back(std::move(row.record));
    }
    rows = {};
    return records;
}

namespace {

// Whether the record's own attributes or option lines already name its group.
bool groupWrittenOtherwise(QStringView attributes, QStringView options)
{
    return HasM3uAttribute(attributes, u"group-title") || options.contains(u"#EXTGRP:", Qt::CaseInsensitive);
}

} // namespace

QString m3uHeader(const SourceRecord &record)
{
    QString header = record.attributes().isEmpty() ? QStringLiteral("-1") : record.attributes();
    if (record.group().isEmpty() || groupWrittenOtherwise(record.attributes(), record.options()))
        return header;
    const QChar quote = record.group().contains(u'"') ? u'\'' : u'"';
    return header + QStringLiteral(" group-title=") + quote + record.group() + quote;
}

namespace {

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
        makeRoom(3 * text.size());
        char *end = m_encoder.appendToBuffer(m_bytes.data() + m_size, text);
        m_size = end - m_bytes.constData();
        if (m_file && m_size >= kChunk)
            flush();
    }
    // Bytes that are already the UTF-8 to write.
    void addUtf8(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        makeRoom(bytes.size());
        std::memcpy(m_bytes.data() + m_size, bytes.data(), size_t(bytes.size()));
        m_size += bytes.size();
        if (m_file && m_size >= kChunk)
            flush();
    }
    bool writeFailed() const { return !m_ok; }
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
    void makeRoom(qsizetype most)
    {
        if (m_bytes.capacity() - m_size < most)
            m_bytes.reserve(std::max(2 * m_bytes.capacity(), m_size + most + 4096));
        m_bytes.resize(m_bytes.capacity());
    }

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
        if (!record.options().isEmpty()) {
            out.add(record.options());
            out.add(u"\n");
        }
        out.add(record.url);
        out.add(u"\n");
    }
}

// Whether decoding the bytes and encoding them again gives them back unchanged: well-formed UTF-8
// without surrogates, overlong forms or a leading byte order mark. Anything else takes the
// decoding road, so it is written exactly as a record read into memory would be.
bool isCleanUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    if (bytes.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return false;
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p <= more || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += more + 1;
    }
    return true;
}

void addStored(Utf8Builder &out, QByteArrayView bytes)
{
    if (isCleanUtf8(bytes))
        out.addUtf8(bytes);
    else
        out.add(QString::fromUtf8(bytes));
}

// The filter on a stored status; statuses repeat from row to row, so the last answer is kept.
class StoredStatusFilter
{
public:
    explicit StoredStatusFilter(ExportRowFilter filter)
        : m_filter(filter)
        , m_word(TextExport::filterText(filter))
    {
    }

    bool passes(QByteArrayView status)
    {
        if (m_filter == ExportRowFilter::All)
            return true;
        if (m_filter == ExportRowFilter::Ticked)
            return false; // a record in the store carries no tick
        if (!m_known || status != QByteArrayView(m_last)) {
            m_last = status.toByteArray();
            m_lastPasses = QString::fromUtf8(status).contains(m_word, Qt::CaseInsensitive);
            m_known = true;
        }
        return m_lastPasses;
    }

private:
    ExportRowFilter m_filter;
    QString m_word;
    QByteArray m_last;
    bool m_lastPasses = false;
    bool m_known = false;
};

// addM3u for records streamed from the store: the stored UTF-8 goes to the file as it is.
void addStoredM3u(Utf8Builder &out, SourceCursor &cursor, ExportRowFilter filter, qint64 &count)
{
    StoredStatusFilter status(filter);
    out.addUtf8("#EXTM3U\n");
    // Reading stops at the first failed write: nothing after it can reach the file.
    while (!out.writeFailed() && cursor.next()) {
        const StoredSourceView &row = cursor.row();
        if (!status.passes(row.status))
            continue;
        out.addUtf8("#EXTINF:");
        if (isCleanUtf8(row.attributes)) {
            out.addUtf8(row.attributes.isEmpty() ? QByteArrayView("-1") : row.attributes);
        } else {
            // Decoded first: text that decodes to nothing still gets its duration.
            const QString attributes = QString::fromUtf8(row.attributes);
            out.add(attributes.isEmpty() ? QStringView(u"-1") : QStringView(attributes));
        }
        if (!row.group.isEmpty()
            && !groupWrittenOtherwise(QString::fromUtf8(row.attributes), QString::fromUtf8(row.options))) {
            const QByteArrayView quote = row.group.contains('"') ? "'" : "\"";
            out.addUtf8(" group-title=");
            out.addUtf8(quote);
            addStored(out, row.group);
            out.addUtf8(quote);
        }
        out.addUtf8(",");
        addStored(out, row.name);
        out.addUtf8("\n");
        if (!row.options.isEmpty()) {
            addStored(out, row.options);
            out.addUtf8("\n");
        }
        addStored(out, row.url);
        out.addUtf8("\n");
        ++count;
    }
}

} // namespace

QByteArray m3uBytes(const std::vector<SourceRecord> &records)
{
    Utf8Builder out;
    addM3u(out, records);
    return out.take();
}

namespace {

void addTvBox(Utf8Builder &out, const std::vector<SourceRecord> &records)
{
    // Group order is the order of first appearance; records keep their order inside a group.
    QHash<QString, qsizetype> groupIndex;
    std::vector<QString> groups;
    std::vector<std::vector<const SourceRecord *>> members;
    std::vector<const SourceRecord *> ungrouped;
    for (const SourceRecord &record : records) {
        if (record.group().isEmpty()) {
            ungrouped.push_back(&record);
            continue;
        }
        auto found = groupIndex.constFind(record.group());
        if (found == groupIndex.cend()) {
            found = groupIndex.insert(record.group(), qsizetype(groups.size()));
            groups.push_back(record.group());
            members.emplace_back();
        }
        members[size_t(*found)].push_back(&record);
    }

    auto addRecord = [&out](const SourceRecord *record) {
        // The first comma of a line ends the name: a comma inside it would cut the address.
        if (record->name.contains(u',') || record->name.contains(u'，')) {
            QString name = record->name;
            name.remove(u',');
            name.remove(u'，');
            out.add(name);
        } else {
            out.add(record->name);
        }
        out.add(u",");
        out.add(record->url);
        if (!record->note().isEmpty()) {
            out.add(u"$");
            out.add(record->note());
        }
        out.add(u"\n");
    };
    for (const SourceRecord *record : ungrouped)
        addRecord(record);
    for (size_t g = 0; g < groups.size(); ++g) {
        // A blank line before each group header, unless the header opens the file.
        if (g > 0 || !ungrouped.empty())
            out.add(u"\n");
        out.add(groups[g]);
        out.add(u",#genre#\n");
        for (const SourceRecord *record : members[g])
            addRecord(record);
    }
}

} // namespace

QByteArray tvBoxBytes(const std::vector<SourceRecord> &records)
{
    Utf8Builder out;
    addTvBox(out, records);
    return out.take();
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
    Utf8Builder out(&file);
    if (kind == PlaylistKind::M3u)
        addM3u(out, records);
    else
        addTvBox(out, records);
    return out.flush();
}

// Creates or replaces the file with what write puts into it; write returns false on failure,
// with a reason of its own or none (the file's error then says why). The error text, empty on
// success.
QString writeThrough(const QString &path, const std::function<bool(QFileDevice &, QString &)> &write)
{
    QString reason;
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // A device or pipe has no old contents to keep, and must not be renamed over.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return file.errorString();
        if (!write(file, reason) || !file.flush())
            return reason.isEmpty() ? failureText(file) : reason;
        file.close();
        return file.error() == QFileDevice::NoError ? QString() : failureText(file);
    }
    // Through a temporary file that replaces the old one only once complete: a program ended
    // mid-export, or a failing write, leaves the old list as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!write(file, reason)) {
        const QString error = reason.isEmpty() ? failureText(file) : reason;
        file.cancelWriting();
        return error;
    }
    return file.commit() ? QString() : failureText(file);
}

} // namespace

QString writeFile(const QString &path, PlaylistKind kind, const std::vector<SourceRecord> &records)
{
    return writeThrough(path,
                        [kind, &records](QFileDevice &file, QString &) { return writeRecords(file, kind, records); });
}

bool writeStoreM3u(DbConnection &connection, const QString &path, ExportRowFilter filter, qint64 *written,
                   QString *error)
{
    qint64 count = 0;
    const QString failure = writeThrough(path, [&](QFileDevice &file, QString &reason) {
        SourceCursor cursor(connection);
        Utf8Builder out(&file);
        addStoredM3u(out, cursor, filter, count);
        if (cursor.failed()) {
            reason = QStringLiteral("读取节目源失败: ") + cursor.errorText();
            return false;
        }
        return out.flush();
    });
    if (written)
        *written = failure.isEmpty() ? count : 0;
    if (error)
        *error = failure;
    return failure.isEmpty();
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
