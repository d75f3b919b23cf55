#include "source_store.h"

#include "db_connection.h"
#include "sqlite_statement.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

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
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
}

QString openStore(DbConnection &connection, const QString &path)
{
    if (!QFileInfo::exists(path))
        writeTemplate(path);
    if (!connection.OpenJet(path))
        return connection.LastError();
    // A database of another kind opens as SQLite but has no source table.
    if (!connection.Execute(QStringLiteral("SELECT ID, 节目名称, 直播地址, 添加时间, 检测信息 FROM 电视直播源 LIMIT 0"))) {
        const QString error = connection.LastError();
        connection.Close();
        connection.setLastErrorText(error);
        return error;
    }
    return QString();
}

bool readAll(DbConnection &connection, std::vector<SourceRow> &rows, QString *error)
{
    auto db = connection.GetObject();
    SqliteStatement query(db.get(), "SELECT ID, 节目名称, 直播地址, 添加时间, 检测信息 FROM 电视直播源 ORDER BY ID");
    if (!query.isValid()) {
        if (error)
            *error = query.errorText();
        return false;
    }
    // Add times and statuses repeat across many rows: share one string for each.
    QHash<QString, QString> shared;
    auto intern = [&shared](QString text) {
        if (text.isEmpty())
            return QString();
        auto it = shared.constFind(text);
        if (it != shared.constEnd())
            return *it;
        if (shared.size() > 4096)
            shared.clear();
        shared.insert(text, text);
        return text;
    };
    int rc;
    while ((rc = query.step()) == SQLITE_ROW) {
        SourceRow row;
        row.record.id = query.int64(0);
        row.record.name = query.text(1);
        row.record.url = query.text(2);
        row.record.addTime = intern(query.text(3));
        row.record.status = intern(query.text(4));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = query.errorText();
        return false;
    }
    return true;
}

bool updateStatus(DbConnection &connection, qint64 id, const QString &status)
{
    return connection.Execute(QStringLiteral("UPDATE 电视直播源 SET 检测信息 = ? WHERE ID = ?"), {status, id}) != nullptr;
}

bool updateEditableFields(DbConnection &connection, qint64 id, const QString &name, const QString &url,
                          const QString &addTime)
{
    return connection.Execute(QStringLiteral("UPDATE 电视直播源 SET 节目名称 = ?, 直播地址 = ?, 添加时间 = ? WHERE ID = ?"),
                              {name, url, addTime, id})
        != nullptr;
}

bool deleteIds(DbConnection &connection, const std::vector<qint64> &ids)
{
    if (!connection.BeginTrans())
        return false;
    auto db = connection.GetObject();
    SqliteStatement del(db.get(), "DELETE FROM 电视直播源 WHERE ID = ?");
    bool ok = del.isValid();
    for (size_t i = 0; ok && i < ids.size(); ++i) {
        ok = del.bindInt64(1, ids[i]) && del.step() == SQLITE_DONE;
        del.reset();
    }
    if (!ok) {
        const QString error = del.errorText();
        connection.RollbackTrans();
        connection.setLastErrorText(error);
        return false;
    }
    return connection.CommitTrans();
}

} // namespace SourceStore
