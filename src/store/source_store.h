#pragma once

#include "store/source_record.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class DbConnection;
struct sqlite3;

// The source table 电视直播源 in a store file: creating the file from the built-in template,
// opening and checking it, and the reads and writes that work by ID.
namespace SourceStore {

inline const QString kTable = QStringLiteral("电视直播源");
inline const QString kId = QStringLiteral("ID");
inline const QString kName = QStringLiteral("节目名称");
inline const QString kUrl = QStringLiteral("直播地址");
inline const QString kAddTime = QStringLiteral("添加时间");
inline const QString kStatus = QStringLiteral("检测信息");
inline const QString kGroup = QStringLiteral("分组");
inline const QString kAttributes = QStringLiteral("属性");
inline const QString kOptions = QStringLiteral("选项");
inline const QString kNote = QStringLiteral("备注");

// The schema a store has once opened; user_version counts the steps.
constexpr int kSchemaVersion = 2;

QByteArray templateBytes();
// Writes the empty template to path; false when it cannot be written.
bool writeTemplate(const QString &path);

// Opens the store at path, creating it from the template when no file is there. A file that is
// not a store (not SQLite, or without the table) is left as it is. Returns the error text, empty
// on success.
QString openStore(DbConnection &connection, const QString &path);

// True when the open store takes no writes: a file without write permission, or on a read-only
// disk. It is read as usual.
bool isReadOnly(DbConnection &connection);

// Brings a store of an older schema up to kSchemaVersion in one transaction: version 1 gains the
// columns 分组, 属性, 选项 and 备注 (empty for the rows it holds). A current store is left alone.
bool upgradeSchema(DbConnection &connection, QString *error = nullptr);

// Every record in ID order. A failed read leaves the rows read so far and returns false.
bool readAll(DbConnection &connection, std::vector<SourceRow> &rows, QString *error = nullptr);
// Appends the records with an ID past afterId, in ID order: those a copy inside SQLite just added.
bool readRowsAfter(sqlite3 *db, qint64 afterId, std::vector<SourceRow> &rows, QString *error = nullptr);

// The writes by ID; false with the store's reason in error when refused.
// A check outcome is about the address that was probed: it is written only while the record still
// holds url. A record another program removed or pointed elsewhere meanwhile is left alone.
bool updateStatus(DbConnection &connection, qint64 id, const QString &url, const QString &status,
                  QString *error = nullptr);
bool updateEditableFields(DbConnection &connection, qint64 id, const QString &name, const QString &url,
                          const QString &addTime, QString *error = nullptr);

// A probe's "检测中..." is shown while it runs and is never an outcome: records that arrive with it
// (from an exchange file or a store of an older installation killed mid-check) become unchecked.
// Applies to the records from fromId on; the error text, empty on success.
QString clearUnfinishedChecks(sqlite3 *db, qint64 fromId = 0);

// Deletes the records of the given IDs in one transaction.
bool deleteIds(DbConnection &connection, const std::vector<qint64> &ids, QString *error = nullptr);

} // namespace SourceStore
