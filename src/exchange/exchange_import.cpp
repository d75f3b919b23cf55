/*
 * Imports the rows of an exchange file into the store's source table inside one write transaction,
 * and can hand the new rows back. A SQLite exchange file is attached read-only to a connection of
 * the store's own, and one INSERT ... SELECT copies it. Any other kind is read row by row through
 * its ExchangeRowSource and bound to a prepared INSERT. Both paths give every row a new ID, call
 * clearUnfinishedChecks on the rows just added, honour the cancel flag and put progress or failure
 * on the status line.
 */
#include "exchange/exchange_import.h"

#include "base/status_line.h"
#include "exchange/exchange_source.h"
#include "exchange/exchange_texts.h"
#include "store/check_status.h"
#include "store/db_connection.h"
#include "store/source_store.h"
#include "store/sqlite_statement.h"
#include "store/store_errors.h"
#include "store/store_lock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// Add times and statuses repeat across many rows: equal neighbours share one string.
class SharedText
{
public:
    // An absent value gives a null QString. An equal value returns the stored copy rather than the
    // new one, so neighbouring rows share one buffer; only a differing value replaces m_last.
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

// Rolls back on destruction if begun and not committed, so every early return in the import undoes
// its inserts. A failed commit leaves m_open set, and the destructor then rolls back.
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

// Number of virtual-machine steps between calls of the progress handler in the attached-file path.
constexpr int kCancelCheckSteps = 20000;

// A file name as a read-only SQLite URI: the characters a URI gives a meaning are escaped, and an
// absolute path keeps the name from being read as an authority or a relative name.
QByteArray readOnlyUri(const QString &path)
{
    // Escaping is done one byte at a time, so a '%' is never escaped twice. For example,
    // /tmp/a?b#c% becomes file:/tmp/a%3fb%23c%25?mode=ro.
    const QByteArray name = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toUtf8();
    QByteArray uri = "file:";
    uri.reserve(name.size() + 16);
    for (const char c : name) {
        if (c == '%')
            uri += "%25";
        else if (c == '?')
            uri += "%3f";
        else if (c == '#')
            uri += "%23";
        else
            uri += c;
    }
    return uri + "?mode=ro";
}

// The store's own connection for an import that attaches the file: URI names are enabled here
// only, for the ATTACH; the store's path is absolute, so it is never taken as a URI itself.
class AttachingStore
{
public:
    ~AttachingStore()
    {
        // sqlite3_close_v2 on a null handle does nothing, so this also holds when open() was never
        // called.
        sqlite3_close_v2(m_db);
        StoreLock::release(m_lockWait);
    }

    bool open(const QString &storePath, QString *error)
    {
        const QByteArray file = QDir::cleanPath(QFileInfo(storePath).absoluteFilePath()).toUtf8();
        // SQLITE_OPEN_URI is needed so the ATTACH below reads the file: name and its mode=ro.
        const int rc = sqlite3_open_v2(file.constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) {
            // Another program's write lock is waited for as on every store connection.
            m_lockWait = StoreLock::install(m_db);
            if (sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY;",
                             nullptr, nullptr, nullptr)
                == SQLITE_OK)
                return true;
        }
        *error =
            QStringLiteral("无法打开数据库文件 %1: %2")
                .arg(storePath, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }

    bool attach(const QString &path)
    {
        SqliteStatement attach(m_db, "ATTACH DATABASE ? AS exchange_file");
        const QByteArray uri = readOnlyUri(path);
        // SQLITE_STATIC is enough because uri outlives the statement's single step.
        return attach.isValid()
               && sqlite3_bind_text(attach.handle(), 1, uri.constData(), int(uri.size()), SQLITE_STATIC) == SQLITE_OK
               && attach.step() == SQLITE_DONE;
    }

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    void *m_lockWait = nullptr;
};

// SQLite's progress handler: a nonzero return makes the running statement stop with
// SQLITE_INTERRUPT.
int cancelRequested(void *cancel)
{
    return static_cast<const std::atomic<bool> *>(cancel)->load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace

ExchangeImportResult ImportExchangeFile(const QString &path, const QString &storePath, StatusLine &status,
                                        const std::atomic<bool> *cancel, bool keepRows)
{
    ExchangeImportResult result;
    // The result is reset, so a failure never returns rows or a count gathered before it.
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
    // Gives a null QString both for a column the file lacks and for a NULL cell.
    auto optionalText = [&](int column) { return column < 0 ? QString() : source->text(column).value_or(QString()); };
    QStringList missing;
    // Only these four columns are required; all that are missing are named together, joined by
    // "、".
    for (const auto &[index, name] :
         {std::pair{fileName, SourceStore::kName}, std::pair{fileUrl, SourceStore::kUrl},
          std::pair{fileAddTime, SourceStore::kAddTime}, std::pair{fileStatus, SourceStore::kStatus}}) {
        if (index < 0)
            missing << name;
    }
    if (!missing.isEmpty())
        return failOnFile(QStringLiteral("数据表 电视直播源 缺少列 ") + missing.join(QStringLiteral("、")));

    // The total only feeds the loading text and the size reserved for kept rows.
    const qint64 total = source->rowCount();
    if (source->kind() == ExchangeFileKind::Sqlite) {
        // SQLite copies the rows itself: the file is attached read-only and one INSERT ... SELECT
        // moves them, inside the same single transaction.
        QStringList fileColumns = source->columns();
        const bool fileHasId = fileId >= 0;
        // The reader is destroyed before the same file is attached to the store's connection.
        source.reset();
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            result.cancelled = true;
            return result;
        }
        AttachingStore store;
        if (!store.open(storePath, &error))
            return fail(error);
        sqlite3 *db = store.handle();
        QStringList columns;
        if (!storeColumns(db, columns, &error))
            return fail(error);
        // The column list is made from the store's own names only, those the file has as well.
        QStringList shared;
        // The store's ID is left out so the store numbers the copied rows itself; names match
        // case-insensitively.
        for (const QString &column : std::as_const(columns)) {
            if (column.compare(SourceStore::kId, Qt::CaseInsensitive) != 0
                && fileColumns.contains(column, Qt::CaseInsensitive))
                shared << quoteIdentifier(column);
        }
        fileColumns.clear();
        if (!store.attach(path))
            return failOnFile(QString::fromUtf8(sqlite3_errmsg(db)));
        const QString list = shared.join(u',');
        // Without an ID column in the file, no ORDER BY is given and rows come in SQLite's scan
        // order.
        const QString sql = QStringLiteral("INSERT INTO main.\"电视直播源\" (") + list + QStringLiteral(") SELECT ")
                            + list + QStringLiteral(" FROM exchange_file.\"电视直播源\"")
                            + (fileHasId ? QStringLiteral(" ORDER BY \"ID\"") : QString());

        status.setText(ExchangeTexts::loading(total));
        QElapsedTimer clock;
        clock.start();
        if (cancel)
            sqlite3_progress_handler(db, kCancelCheckSteps, cancelRequested, const_cast<std::atomic<bool> *>(cancel));
        // Only an interrupt while the cancel flag is set counts as a cancel; any other interrupt
        // is a failure.
        auto stopped = [&](int rc) {
            if (rc == SQLITE_INTERRUPT && cancel && cancel->load(std::memory_order_relaxed)) {
                result = ExchangeImportResult();
                result.cancelled = true;
                return true;
            }
            return false;
        };
        Transaction transaction(db);
        if (!transaction.begin())
            return fail(QString::fromUtf8(sqlite3_errmsg(db)));
        // Read after BEGIN IMMEDIATE, so no other writer adds rows in between. The code takes the
        // new rows to be those above this ID: with a maximum of 120 and 30 rows copied, checks are
        // cleared from 121 and rows are read after 120.
        qint64 lastId = 0;
        {
            SqliteStatement last(db, "SELECT coalesce(max(\"ID\"), 0) FROM main.\"电视直播源\"");
            if (last.step() != SQLITE_ROW)
                return fail(QString::fromUtf8(sqlite3_errmsg(db)));
            lastId = last.int64(0);
        }
        SqliteStatement insert(db, sql);
        if (!insert.isValid())
            return fail(insert.errorText());
        if (const int rc = insert.step(); rc != SQLITE_DONE) {
            if (stopped(rc))
                return result;
            const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
            // The store already holds the write lock: a damaged or busy database here is the file.
            if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB)
                return failOnFile(QStringLiteral("数据库文件已损坏 (%1)").arg(reason));
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                return failOnFile(QStringLiteral("文件正被其他程序锁定 (%1)").arg(reason));
            return fail(reason);
        }
        // Counts only the rows changed by this INSERT.
        const qint64 count = sqlite3_changes64(db);
        if (count > 0) {
            if (const QString failure = SourceStore::clearUnfinishedChecks(db, lastId + 1); !failure.isEmpty())
                return fail(failure);
        }
        if (keepRows) {
            QElapsedTimer rowsClock;
            rowsClock.start();
            result.rows.reserve(size_t(count));
            // The progress handler is still installed, so reading the rows back can be interrupted
            // by a cancel too; the error code tells the two apart.
            if (!SourceStore::readRowsAfter(db, lastId, result.rows, &error)) {
                const int rc = sqlite3_errcode(db);
                if (stopped(rc))
                    return result;
                return fail(error);
            }
            result.rowsMs = rowsClock.elapsed();
        }
        // If the commit fails, the Transaction destructor rolls back.
        if (!transaction.commit())
            return fail(QString::fromUtf8(sqlite3_errmsg(db)));
        result.stored = true;
        result.count = count;
        result.elapsedMs = clock.elapsed();
        status.setText(ExchangeTexts::loaded(count, result.elapsedMs));
        return result;
    }

    // Every other kind of exchange file goes through the store's usual connection, one row at a
    // time.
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
        // File columns are found by the store's names. Both the file's ID column and the store's
        // ID are skipped, so each row gets a new ID.
        const int at = source->columnIndex(column);
        if (at < 0 || at == fileId || column.compare(SourceStore::kId, Qt::CaseInsensitive) == 0)
            continue;
        targets << quoteIdentifier(column);
        fileColumns.push_back(at);
    }
    // One placeholder for each target column, in the same order as fileColumns; three targets give
    // VALUES (?,?,?).
    QString sql = QStringLiteral("INSERT INTO \"电视直播源\" (") + targets.join(u',') + QStringLiteral(") VALUES (");
    for (qsizetype i = 0; i < targets.size(); ++i)
        sql += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    sql += u')';

    status.setText(ExchangeTexts::loading(total));
    QElapsedTimer clock;
    clock.start();

    Transaction transaction(db);
    if (!transaction.begin())
        return fail(StoreErrors::lastError(db));
    SqliteStatement insert(db, sql);
    if (!insert.isValid())
        return fail(insert.errorText());
    sqlite3_stmt *statement = insert.handle();

    if (keepRows)
        result.rows.reserve(size_t(total));
    SharedText addTimes, statuses;
    qint64 count = 0;
    qint64 firstId = 0;
    while (source->next()) {
        // The flag is checked once every 1024 rows, including the first. The Transaction
        // destructor then undoes the rows inserted so far.
        if (cancel && (count & 1023) == 0 && cancel->load(std::memory_order_relaxed)) {
            result = ExchangeImportResult();
            result.cancelled = true;
            return result;
        }
        for (size_t i = 0; i < fileColumns.size(); ++i) {
            // Parameter i + 1 takes the value of file column fileColumns[i], matching the order of
            // targets.
            if (!source->bind(fileColumns[i], statement, int(i) + 1))
                return fail(StoreErrors::lastError(db));
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            return fail(StoreErrors::lastError(db));
        sqlite3_reset(statement);
        // Rows after the first are taken to follow it in ID order; clearUnfinishedChecks starts
        // from here.
        if (count == 0)
            firstId = sqlite3_last_insert_rowid(db);
        ++count;
        if (keepRows) {
            SourceRow &row = result.rows.emplace_back();
            // The kept row carries the ID the store just gave it, not the file's ID.
            row.record.id = sqlite3_last_insert_rowid(db);
            row.record.name = source->text(fileName).value_or(QString());
            row.record.url = source->text(fileUrl).value_or(QString());
            row.record.addTime = addTimes.get(source->repeatedText(fileAddTime));
            row.record.status = statuses.get(source->repeatedText(fileStatus));
            // A row the file still marks as being checked is kept with an empty status.
            if (row.record.status == CheckStatus::kChecking)
                row.record.status = QString();
            row.record.setGroup(optionalText(fileGroup));
            row.record.setAttributes(optionalText(fileAttributes));
            row.record.setOptions(optionalText(fileOptions));
            row.record.setNote(optionalText(fileNote));
        }
    }
    // next() also returns false on a read error, so the source's error decides between end of rows
    // and failure; a failure rolls back everything.
    if (!source->error().isEmpty())
        return failOnFile(source->error());
    if (count > 0) {
        if (const QString failure = SourceStore::clearUnfinishedChecks(db, firstId); !failure.isEmpty())
            return fail(failure);
    }
    if (!transaction.commit())
        return fail(StoreErrors::lastError(db));

    result.stored = true;
    result.count = count;
    result.elapsedMs = clock.elapsed();
    status.setText(ExchangeTexts::loaded(count, result.elapsedMs));
    return result;
}
