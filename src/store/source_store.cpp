#include "store/source_store.h"

#include "store/check_status.h"
#include "store/db_connection.h"
#include "store/db_recordset.h"
#include "store/sqlite_statement.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cerrno>
#include <optional>

#include <unistd.h>

namespace SourceStore {

QByteArray templateBytes()
{
    QFile file(QStringLiteral(":/shuxia/store_template.db"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeTemplate(const QString &path)
{
    const QByteArray bytes = templateBytes();
    if (bytes.isEmpty())
        return false;
    // The store appears whole or not at all: another program starting at the same moment must
    // never open it half written. It is written beside its place and linked there, which fails
    // when a store is there already.
    const QString part = QStringLiteral("%1.%2-%3.part")
                             .arg(path)
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate());
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    bool placed = false;
    if (written) {
        placed = ::link(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) == 0;
        // A file system without hard links: a rename that refuses an existing store.
        if (!placed && errno != EEXIST)
            placed = QFile::rename(part, path);
    }
    QFile::remove(part);
    return placed;
}

QString openStore(DbConnection &connection, const QString &path)
{
    if (!QFileInfo::exists(path))
        writeTemplate(path);
    if (!connection.OpenJet(path))
        return connection.LastError();
    // A database of another kind opens as SQLite but has no source table.
    QString error;
    if (!connection.Execute(
            QStringLiteral("SELECT ID, 节目名称, 直播地址, 添加时间, 检测信息 FROM 电视直播源 LIMIT 0"))) {
        error = connection.LastError();
    } else if (!upgradeSchema(connection, &error)) {
        error = QStringLiteral("无法升级节目源数据库: ") + error;
    }
    if (!error.isEmpty()) {
        connection.Close();
        connection.setLastErrorText(error);
    }
    return error;
}

bool isReadOnly(DbConnection &connection)
{
    return connection.IsOpen() && sqlite3_db_readonly(connection.GetObject().get(), "main") == 1;
}

bool upgradeSchema(DbConnection &connection, QString *error)
{
    auto version = connection.Execute(QStringLiteral("PRAGMA user_version"));
    if (version && version->MoveFirst() && version->GetFieldByIndex(0).toInt() >= kSchemaVersion)
        return true;

    // The write lock is taken first: another process taking the same step waits, and then
    // finds the step done.
    if (!connection.Execute(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (error)
            *error = connection.LastError();
        return false;
    }
    auto undo = [&connection, error] {
        const QString text = connection.LastError();
        connection.Execute(QStringLiteral("ROLLBACK"));
        connection.setLastErrorText(text);
        if (error)
            *error = text;
        return false;
    };
    version = connection.Execute(QStringLiteral("PRAGMA user_version"));
    if (!version || !version->MoveFirst())
        return undo();
    if (version->GetFieldByIndex(0).toInt() >= kSchemaVersion)
        return connection.Execute(QStringLiteral("COMMIT")) != nullptr || undo();
    auto columns = connection.Execute(QStringLiteral("SELECT name FROM pragma_table_info('电视直播源')"));
    if (!columns)
        return undo();
    QStringList present;
    for (bool more = columns->MoveFirst(); more; more = columns->MoveNext())
        present << columns->GetFieldByIndex(0).toString();
    for (const QString &column : {kGroup, kAttributes, kOptions, kNote}) {
        if (!present.contains(column)
            && !connection.Execute(QStringLiteral("ALTER TABLE 电视直播源 ADD COLUMN \"%1\" LONGTEXT").arg(column)))
            return undo();
    }
    // The version is the program's own constant, not outside input.
    if (!connection.Execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion))
        || !connection.Execute(QStringLiteral("COMMIT")))
        return undo();
    return true;
}

namespace {

// Add times and statuses repeat across many rows: a few recent values are kept and shared, so a
// repeated text costs neither a conversion nor an allocation.
class RepeatedTextCache
{
public:
    QString get(const char *data, int size)
    {
        if (!data)
            return QString(); // NULL
        if (size == 0)
            return QStringLiteral(""); // an empty text, kept apart from NULL
        const QByteArrayView bytes(data, size);
        for (Entry &entry : m_entries) {
            if (entry.bytes == bytes)
                return entry.text;
        }
        Entry &slot = m_entries[m_next];
        m_next = (m_next + 1) % kSize;
        slot.bytes = QByteArray(data, size);
        slot.text = QString::fromUtf8(bytes);
        return slot.text;
    }

private:
    struct Entry
    {
        QByteArray bytes;
        QString text;
    };
    static constexpr int kSize = 8;
    Entry m_entries[kSize];
    int m_next = 0;
};

// A text decoded from UTF-8 is given room for one UTF-16 unit per byte; names in Chinese need
// half of that. Across a million grid rows the unused room is tens of megabytes, so such a text
// is copied into a block of its own size (shrinking in place would leave small holes that the
// next rows cannot use; the wide block freed here is what the next row decodes into).
QString tightText(const char *data, int size)
{
    QString text = QString::fromUtf8(data, size);
    if (text.size() < size)
        return QString(text.constData(), text.size());
    return text;
}

// Appends the records in ID order, all of them or those with an ID past *afterId.
bool readRecords(sqlite3 *db, std::optional<qint64> afterId, std::vector<SourceRow> &rows, QString *error)
{
    SqliteStatement query(
        db, QStringLiteral("SELECT ID, 节目名称, 直播地址, 添加时间, 检测信息, 分组, 属性, 选项, 备注 "
                           "FROM 电视直播源")
                + (afterId ? QStringLiteral(" WHERE ID > ?") : QString()) + QStringLiteral(" ORDER BY ID"));
    if (!query.isValid() || (afterId && !query.bindInt64(1, *afterId))) {
        if (error)
            *error = query.errorText();
        return false;
    }
    RepeatedTextCache addTimes, statuses, groups;
    sqlite3_stmt *stmt = query.handle();
    auto raw = [stmt](int column) { return reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)); };
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        SourceRow &row = rows.emplace_back();
        row.record.id = sqlite3_column_int64(stmt, 0);
        row.record.name = tightText(raw(1), sqlite3_column_bytes(stmt, 1));
        row.record.url = tightText(raw(2), sqlite3_column_bytes(stmt, 2));
        row.record.addTime = addTimes.get(raw(3), sqlite3_column_bytes(stmt, 3));
        row.record.status = statuses.get(raw(4), sqlite3_column_bytes(stmt, 4));
        row.record.setGroup(groups.get(raw(5), sqlite3_column_bytes(stmt, 5)));
        row.record.setAttributes(QString::fromUtf8(raw(6), sqlite3_column_bytes(stmt, 6)));
        row.record.setOptions(QString::fromUtf8(raw(7), sqlite3_column_bytes(stmt, 7)));
        row.record.setNote(QString::fromUtf8(raw(8), sqlite3_column_bytes(stmt, 8)));
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = query.errorText();
        return false;
    }
    return true;
}

} // namespace

bool readAll(DbConnection &connection, std::vector<SourceRow> &rows, QString *error)
{
    auto db = connection.GetObject();
    SqliteStatement count(db.get(), "SELECT count(*) FROM 电视直播源");
    if (count.isValid() && count.step() == SQLITE_ROW)
        rows.reserve(rows.size() + size_t(count.int64(0)));
    return readRecords(db.get(), std::nullopt, rows, error);
}

bool readRowsAfter(sqlite3 *db, qint64 afterId, std::vector<SourceRow> &rows, QString *error)
{
    return readRecords(db, afterId, rows, error);
}

namespace {

bool failed(DbConnection &connection, QString *error)
{
    if (error)
        *error = connection.LastError();
    return false;
}

} // namespace

bool updateStatus(DbConnection &connection, qint64 id, const QString &url, const QString &status, QString *error)
{
    return connection.Execute(
               QStringLiteral("UPDATE 电视直播源 SET 检测信息 = ? WHERE ID = ? AND coalesce(直播地址, '') = ?"),
               {status, id, url})
           || failed(connection, error);
}

bool updateEditableFields(DbConnection &connection, qint64 id, const QString &name, const QString &url,
                          const QString &addTime, QString *error)
{
    return connection.Execute(
               QStringLiteral("UPDATE 电视直播源 SET 节目名称 = ?, 直播地址 = ?, 添加时间 = ? WHERE ID = ?"),
               {name, url, addTime, id})
           || failed(connection, error);
}

QString clearUnfinishedChecks(sqlite3 *db, qint64 fromId)
{
    SqliteStatement clear(db, "UPDATE 电视直播源 SET 检测信息 = NULL WHERE 检测信息 = ? AND ID >= ?");
    if (!clear.isValid() || !clear.bindText(1, CheckStatus::kChecking) || !clear.bindInt64(2, fromId)
        || clear.step() != SQLITE_DONE)
        return clear.errorText();
    return QString();
}

bool deleteIds(DbConnection &connection, const std::vector<qint64> &ids, QString *error)
{
    if (!connection.BeginTrans())
        return failed(connection, error);
    auto db = connection.GetObject();
    SqliteStatement del(db.get(), "DELETE FROM 电视直播源 WHERE ID = ?");
    bool ok = del.isValid();
    for (size_t i = 0; ok && i < ids.size(); ++i) {
        ok = del.bindInt64(1, ids[i]) && del.step() == SQLITE_DONE;
        del.reset();
    }
    if (!ok) {
        const QString reason = del.errorText();
        connection.RollbackTrans();
        connection.setLastErrorText(reason);
        return failed(connection, error);
    }
    return connection.CommitTrans() || failed(connection, error);
}

} // namespace SourceStore
