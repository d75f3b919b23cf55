/*
 * Stores the sources of a text list as new records inside one transaction and reports progress and
 * outcome on the status line. ImportTextSources opens the store, brings its schema up to date and
 * picks a format. It then feeds each parsed line or entry to a shared add step that fills one new
 * row, polling cancel before each one. The run commits only when no write failed and no cancel
 * came; otherwise it rolls back.
 */
#include "import/text_import.h"

#include "base/status_line.h"
#include "import/source_line.h"
#include "store/db_connection.h"
#include "store/db_recordset.h"
#include "store/source_store.h"

namespace ImportTexts {

QString finished(int count)
{
    return QStringLiteral("节目源导入完毕！ 共导入:") + QString::number(count) + QStringLiteral("条 正在刷新列表...");
}

QString finished(int count, ListFormat format)
{
    switch (format) {
    case ListFormat::M3u:
        return QStringLiteral("M3U播放列表导入完毕！ 共导入:") + QString::number(count)
               + QStringLiteral("条 正在刷新列表...");
    case ListFormat::TvBox:
        return QStringLiteral("TVBox列表导入完毕！ 共导入:") + QString::number(count)
               + QStringLiteral("条 正在刷新列表...");
    case ListFormat::Auto:
    case ListFormat::Text:
        break;
    }
    return finished(count);
}

QString failed(const QString &error)
{
    return QStringLiteral("节目源导入失败！ 未导入任何节目源 错误信息:") + error;
}

} // namespace ImportTexts

namespace {

// Most lines of one import share their second: turn each second into text once.
class AddTimeText
{
public:
    explicit AddTimeText(const ImportClock &clock)
        : m_clock(clock)
    {
    }

    const QString &now()
    {
        const qint64 ms = m_clock();
        // Floor division keeps times before the epoch in the right second: -1 ms and -1000 ms give
        // second -1, and -1001 ms gives -2.
        const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
        // isNull makes the first call format the text even when second equals the starting 0.
        if (m_text.isNull() || second != m_second) {
            m_second = second;
            m_text = FormatAddTime(QDateTime::fromMSecsSinceEpoch(ms));
        }
        return m_text;
    }

private:
    // This is a reference, so the clock must outlive this object, as the caller's clock does
    // within one import.
    const ImportClock &m_clock;
    qint64 m_second = 0;
    QString m_text;
};

TextImportResult failure(StatusLine &status, const QString &error)
{
    TextImportResult result;
    result.error = error;
    status.setText(ImportTexts::failed(error));
    return result;
}

} // namespace

TextImportResult ImportTextSources(QStringView text, const QString &storePath, StatusLine &status,
                                   const ImportClock &clock, const std::atomic<bool> *cancel, ListFormat format)
{
    // The cut comes before detection, so the format checks never see text past a zero.
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    if (zero >= 0)
        text = text.first(zero);

    DbConnection connection;
    if (!connection.OpenJet(storePath))
        return failure(status, connection.LastError());
    QString schemaError;
    if (!SourceStore::upgradeSchema(connection, &schemaError))
        return failure(status, schemaError);
    if (format == ListFormat::Auto)
        format = DetectListFormat(text);
    DbRecordset records;
    if (!records.Open(SourceStore::kTable, connection, false))
        return failure(status, QStringLiteral("无法打开数据表 ") + SourceStore::kTable);
    // The run's own transaction: a failure halfway rolls back every row of this run.
    if (connection.BeginTrans() == 0)
        return failure(status, connection.LastError());

    // The importing text appears only once the transaction has begun; earlier failures go straight
    // to the failed text.
    status.setText(ImportTexts::kImporting);
    AddTimeText addTime(clock);
    int accepted = 0;
    bool cancelled = false;
    QString error;
    auto stopped = [&] {
        // Without a cancel flag the import never stops early; the last answer is kept in cancelled
        // for the end.
        cancelled = cancel && cancel->load(std::memory_order_relaxed);
        return cancelled;
    };
    // A failed AddNew leaves no new row to fill: the field writes stop before they could reach
    // the current record instead.
    auto add = [&](const QString &name, const QString &url) {
        if (!records.AddNew() || !records.SetFieldByName(SourceStore::kName, name)
            || !records.SetFieldByName(SourceStore::kUrl, url)
            || !records.SetFieldByName(SourceStore::kAddTime, addTime.now())) {
            error = records.lastErrorText;
            return false;
        }
        return true;
    };
    if (format == ListFormat::Text) {
        ForEachSourceLine(text, [&](QStringView line) {
            if (stopped())
                return false;
            const SourceLine source = ParseSourceLine(line);
            if (!source.accepted)
                return true;
            if (!add(source.name, source.url))
                return false;
            ++accepted;
            return true;
        });
    } else {
        // Only what an entry has is written: a source without a group leaves the column null,
        // as a plain list's sources do.
        auto setIfAny = [&](const QString &column, const QString &value) {
            if (value.isEmpty() || records.SetFieldByName(column, value))
                return true;
            error = records.lastErrorText;
            return false;
        };
        const ListEntryVisit visit = [&](ListEntry &entry) {
            if (stopped())
                return false;
            if (!add(entry.name, entry.url) || !setIfAny(SourceStore::kGroup, entry.group)
                || !setIfAny(SourceStore::kAttributes, entry.attributes)
                || !setIfAny(SourceStore::kOptions, entry.options) || !setIfAny(SourceStore::kNote, entry.note))
                return false;
            ++accepted;
            return true;
        };
        if (format == ListFormat::M3u)
            ForEachM3uEntry(text, visit);
        else
            ForEachTvBoxEntry(text, visit);
    }

    bool ok = error.isEmpty() && !cancelled;
    // Update runs once for the whole run and only when at least one row was added; with none, the
    // empty transaction still commits.
    if (ok && accepted > 0 && !records.Update()) {
        error = records.lastErrorText;
        ok = false;
    }
    records.Close(); // a pending row that was not saved goes with it
    if (ok && !connection.CommitTrans()) {
        error = connection.LastError();
        ok = false;
    }
    // Failures before BeginTrans returned earlier, so a rollback here always has a transaction to
    // undo.
    if (!ok)
        connection.RollbackTrans();

    TextImportResult result;
    result.cancelled = cancelled;
    // A cancel returns no error and sets no closing text, so the status line keeps the importing
    // text, and stored stays false.
    if (cancelled)
        return result;
    if (!ok)
        return failure(status, error.isEmpty() ? QStringLiteral("未知错误") : error);
    result.accepted = accepted;
    result.stored = true;
    result.format = format;
    status.setText(ImportTexts::finished(accepted, format));
    return result;
}
