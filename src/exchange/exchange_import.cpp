#include "exchange/exchange_import.h"

#include "base/status_line.h"
#include "exchange/exchange_source.h"
#include "exchange/exchange_texts.h"
#include "store/db_connection.h"
#include "store/source_store.h"
#include "store/sqlite_statement.h"
#include "store/store_lock.h"

#include <QDir>
#include <QElapsedTimer>

#include <sqlite3.h>

namespace {

// Add times and statuses repeat across many rows: equal neighbours share one string.
class SharedText
{
public:
    QString get(std::optional<QString> value)
    {
        if (!value)
            return QString();
        if (*value != m_last)
            m_last = std::move(*value);
        return m_last;
    }

private:
    QString m_last;
};

QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The store's columns of the source table, in table order.
bool storeColumns(sqlite3 *db, QStringList &columns, QString *error)
{
    SqliteStatement info(db, "PRAGMA table_info(\"电视直播源\")");
    int rc;
    while ((rc = info.step()) == SQLITE_ROW)
        columns << info.text(1);
    if (rc != SQLITE_DONE || columns.isEmpty()) {
        *error = QStringLiteral("节目源.mdb 中没有数据表 电视直播源");
        return false;
    }
    return true;
}

class Transaction
{
public:
    explicit Transaction(sqlite3 *db)
        : m_db(db)
    {
    }
    ~Transaction()
    {
        if (m_open)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool begin()
    {
        m_open = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        return m_open;
    }
    bool commit()
    {
        if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        m_open = false;
        return true;
    }

private:
    sqlite3 *m_db;
    bool m_open = false;
};

} // namespace

ExchangeImportResult ImportExchangeFile(const QString &path, const QString &storePath, StatusLine &status,
                                        const std::atomic<bool> *cancel, bool keepRows)
{
    ExchangeImportResult result;
    auto fail = [&](const QString &error) {
        result = ExchangeImportResult();
        result.error = error;
        status.setText(ExchangeTexts::importFailed(error));
        return result;
    };
    auto failOnFile = [&](const QString &reason) {
        return fail(QStringLiteral("文件 %1 无法作为小枢匣格式导入：%2").arg(QDir::toNativeSeparators(path), reason));
    };

    QString error;
    std::unique_ptr<ExchangeRowSource> source = openExchangeSource(path, &error);
    if (!source)
        return fail(error);
    const int fileId = source->columnIndex(SourceStore::kId);
    const int fileName = source->columnIndex(SourceStore::kName);
    const int fileUrl = source->columnIndex(SourceStore::kUrl);
    const int fileAddTime = source->columnIndex(SourceStore::kAddTime);
    const int fileStatus = source->columnIndex(SourceStore::kStatus);
    // What playlists carry beyond the four texts; older files have none of it.
    const int fileGroup = source->columnIndex(SourceStore::kGroup);
    const int fileAttributes = source->columnIndex(SourceStore::kAttributes);
    const int fileOptions = source->columnIndex(SourceStore::kOptions);
    const int fileNote = source->columnIndex(SourceStore::kNote);
    auto optionalText = [&](int column) { return column < 0 ? QString() : source->text(column).value_or(QString()); };
    QStringList missing;
    for (const auto &[index, name] :
         {std::pair{fileName, SourceStore::kName}, std::pair{fileUrl, SourceStore::kUrl},
          std::pair{fileAddTime, SourceStore::kAddTime}, std::pair{fileStatus, SourceStore::kStatus}}) {
        if (index < 0)
            missing << name;
    }
    if (!missing.isEmpty())
        return failOnFile(QStringLiteral("数据表 电视直播源 缺少列 ") + missing.join(QStringLiteral("、")));

    DbConnection store;
    if (!store.OpenJet(storePath))
        return fail(store.LastError());
    sqlite3 *db = store.GetObject().get();
    QStringList columns;
    if (!storeColumns(db, columns, &error))
        return fail(error);

    // The columns both tables have, by name; the store gives every record its own ID. The
    // statement is made from the store's own column names: nothing of the file becomes SQL.
    QStringList targets;
    std::vector<int> fileColumns;
    for (const QString &column : std::as_const(columns)) {
        const int at = source->columnIndex(column);
        if (at < 0 || at == fileId || column.compare(SourceStore::kId, Qt::CaseInsensitive) == 0)
            continue;
        targets << quotedName(column);
        fileColumns.push_back(at);
    }
    QString sql = QStringLiteral("INSERT INTO \"电视直播源\" (") + targets.join(u',') + QStringLiteral(") VALUES (");
    for (qsizetype i = 0; i < targets.size(); ++i)
        sql += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    sql += u')';

    const qint64 total = source->rowCount();
    status.setText(ExchangeTexts::loading(total));
    QElapsedTimer clock;
    clock.start();

    Transaction transaction(db);
    if (!transaction.begin())
        return fail(StoreLock::errorText(db));
    SqliteStatement insert(db, sql);
    if (!insert.isValid())
        return fail(insert.errorText());
    sqlite3_stmt *statement = insert.handle();

    if (keepRows)
        result.rows.reserve(size_t(total));
    SharedText addTimes, statuses;
    qint64 count = 0;
    while (source->next()) {
        if (cancel && (count & 1023) == 0 && cancel->load(std::memory_order_relaxed)) {
            result = ExchangeImportResult();
            result.cancelled = true;
            return result;
        }
        for (size_t i = 0; i < fileColumns.size(); ++i) {
            if (!source->bind(fileColumns[i], statement, int(i) + 1))
                return fail(StoreLock::errorText(db));
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            return fail(StoreLock::errorText(db));
        sqlite3_reset(statement);
        ++count;
        if (keepRows) {
            SourceRow &row = result.rows.emplace_back();
            row.record.id = sqlite3_last_insert_rowid(db);
            row.record.name = source->text(fileName).value_or(QString());
            row.record.url = source->text(fileUrl).value_or(QString());
            row.record.addTime = addTimes.get(source->repeatedText(fileAddTime));
            row.record.status = statuses.get(source->repeatedText(fileStatus));
            row.record.group = optionalText(fileGroup);
            row.record.attributes = optionalText(fileAttributes);
            row.record.options = optionalText(fileOptions);
            row.record.note = optionalText(fileNote);
        }
    }
    if (!source->error().isEmpty())
        return failOnFile(source->error());
    if (!transaction.commit())
        return fail(StoreLock::errorText(db));

    result.stored = true;
    result.count = count;
    result.elapsedMs = clock.elapsed();
    status.setText(ExchangeTexts::loaded(count, result.elapsedMs));
    return result;
}
