/*
 * Turns a Jet store file into an SQLite store at the same path and keeps the Jet file as a backup.
 * convertIfJet checks the signature, reads the whole table with readJetTable and checks for the
 * five required columns. writeStore then builds a complete store beside it under a .converting
 * name, starting from the template and copying every shared column, IDs kept, in one transaction.
 * Only after that succeeds are the files swapped by two renames. Each failing step removes the
 * partial file, and once the Jet file has moved, it is renamed back.
 */
#include "exchange/jet_store_conversion.h"

#include "exchange/jet_file.h"
#include "store/source_store.h"
#include "store/sqlite_statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace JetStoreConversion {

namespace {

// IDs are bound as integers when the text parses as one and as NULL otherwise; other values go in
// as UTF-8 text that SQLite copies, and a missing value goes in as NULL. For example, "42" binds
// 42 and "4x" binds NULL.
bool bindValue(sqlite3_stmt *statement, int parameter, const std::optional<QString> &value, bool isId)
{
    if (!value)
        return sqlite3_bind_null(statement, parameter) == SQLITE_OK;
    if (isId) {
        bool ok = false;
        const qint64 id = value->toLongLong(&ok);
        return (ok ? sqlite3_bind_int64(statement, parameter, id) : sqlite3_bind_null(statement, parameter))
               == SQLITE_OK;
    }
    const QByteArray utf8 = value->toUtf8();
    return sqlite3_bind_text64(statement, parameter, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                               SQLITE_UTF8)
           == SQLITE_OK;
}

// Builds an SQLite store at target from the template and the Jet table; the error text, empty
// on success.
QString writeStore(const QString &target, const JetTable &table)
{
    // Any earlier file at target is removed, so the template is written fresh.
    QFile::remove(target);
    if (!SourceStore::writeTemplate(target))
        return QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(target);
    sqlite3 *raw = nullptr;
    const QByteArray file = target.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The guard closes the handle on every early return; raw may be set even when the open fails,
    // so its message is read before the guard closes it.
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> db(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK)
        return QString::fromUtf8(raw ? sqlite3_errmsg(raw) : "out of memory");

    QStringList storeColumns;
    {
        // The store's column names come from the template, in its order; column 1 of table_info is
        // the name.
        SqliteStatement info(raw, "PRAGMA table_info(\"电视直播源\")");
        while (info.step() == SQLITE_ROW)
            storeColumns << info.text(1);
    }
    // Every column the two tables share, ID included: the records keep their IDs. The statement
    // is made from the template's names only.
    QStringList targets;
    std::vector<int> sources;
    std::vector<bool> isId;
    // The outer loop over the store's columns keeps the template's order and spelling; the first
    // Jet column matching by name, case ignored, supplies each value. Store columns that the Jet
    // table lacks are not inserted.
    for (const QString &column : std::as_const(storeColumns)) {
        for (qsizetype i = 0; i < table.columns.size(); ++i) {
            if (table.columns[i].compare(column, Qt::CaseInsensitive) == 0) {
                targets << quoteIdentifier(column);
                sources.push_back(int(i));
                isId.push_back(column.compare(SourceStore::kId, Qt::CaseInsensitive) == 0);
                break;
            }
        }
    }
    // With three matched columns a, b and c this reads INSERT INTO "电视直播源" (a,b,c) VALUES (?,?,?).
    QString sql = QStringLiteral("INSERT INTO \"电视直播源\" (") + targets.join(u',') + QStringLiteral(") VALUES (");
    for (qsizetype i = 0; i < targets.size(); ++i)
        sql += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    sql += u')';

    // IMMEDIATE takes the write lock at once; on an early return the guard closes the connection
    // with the transaction still open, so none of its rows are kept.
    if (sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(raw));
    {
        SqliteStatement insert(raw, sql);
        if (!insert.isValid())
            return insert.errorText();
        for (const auto &row : table.rows) {
            for (size_t i = 0; i < sources.size(); ++i) {
                if (!bindValue(insert.handle(), int(i) + 1, row[size_t(sources[i])], isId[i]))
                    return QString::fromUtf8(sqlite3_errmsg(raw));
            }
            // Any step result other than DONE ends the conversion with SQLite's message.
            if (insert.step() != SQLITE_DONE)
                return QString::fromUtf8(sqlite3_errmsg(raw));
            // Reset lets the same statement run again; the next row rebinds every parameter, so no
            // old value carries over.
            insert.reset();
        }
    }
    // Runs inside the transaction, so its changes are committed together with the rows or not at
    // all.
    if (const QString failure = SourceStore::clearUnfinishedChecks(raw); !failure.isEmpty())
        return failure;
    if (sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(raw));
    // Released from the guard and closed with sqlite3_close, whose failure is reported, so the
    // file is complete before it takes the Jet file's place.
    if (sqlite3_close(db.release()) != SQLITE_OK)
        return QStringLiteral("无法关闭文件 ") + QDir::toNativeSeparators(target);
    return QString();
}

} // namespace

// Tries the unnumbered name first, then counts up from 2 until a name is free. For 节目源.mdb:
// 节目源(Jet原文件备份).mdb, then 节目源(Jet原文件备份 2).mdb, and so on.
QString freeBackupPath(const QString &path)
{
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral("(Jet原文件备份"));
    // A path without a suffix gets no trailing dot.
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString candidate = stem + u')' + suffix;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + u' ' + QString::number(n) + u')' + suffix;
    return candidate;
}

Result convertIfJet(const QString &path)
{
    Result result;
    QFile file(path);
    // A file that is missing, unreadable or not Jet gives the default result: nothing converted
    // and no error.
    if (!file.open(QIODevice::ReadOnly) || !isJetSignature(file.read(32)))
        return result;
    file.close();

    const QString shown = QDir::toNativeSeparators(path);
    JetTable table;
    QString error;
    if (!readJetTable(path, SourceStore::kTable, table, &error)) {
        result.error = QStringLiteral("%1 是 Jet 数据库，但无法读取：%2").arg(shown, error);
        return result;
    }
    // Checked before anything is written, so a Jet file without these columns is left as it is and
    // the result carries an error.
    for (const QString &column :
         {SourceStore::kId, SourceStore::kName, SourceStore::kUrl, SourceStore::kAddTime, SourceStore::kStatus}) {
        if (!table.columns.contains(column, Qt::CaseInsensitive)) {
            result.error = QStringLiteral("%1 的数据表 电视直播源 缺少列 %2").arg(shown, column);
            return result;
        }
    }

    const QString converting = path + QStringLiteral(".converting");
    if (const QString failure = writeStore(converting, table); !failure.isEmpty()) {
        QFile::remove(converting);
        result.error = QStringLiteral("%1 无法转换：%2").arg(shown, failure);
        return result;
    }
    // The Jet file is never overwritten: it moves to a free name first, and comes back when the
    // new store cannot take its place.
    const QString backup = freeBackupPath(path);
    // The first rename frees the path; if it fails, only the .converting file has to be cleaned
    // up.
    if (!QFile::rename(path, backup)) {
        QFile::remove(converting);
        result.error = QStringLiteral("%1 无法改名为备份 %2").arg(shown, QDir::toNativeSeparators(backup));
        return result;
    }
    // If the new store cannot take the path, the Jet file is renamed back before the error is
    // returned.
    if (!QFile::rename(converting, path)) {
        QFile::rename(backup, path);
        QFile::remove(converting);
        result.error = QStringLiteral("%1 无法替换为转换后的文件").arg(shown);
        return result;
    }
    result.converted = true;
    result.rows = qint64(table.rows.size());
    result.backupPath = backup;
    return result;
}

// Shows the number of rows and only the backup's file name, not its folder.
QString statusText(const Result &result)
{
    return QStringLiteral("已将 Jet 格式的节目源库转换为新格式：共转入节目源 %1 条，原文件保存为 %2")
        .arg(result.rows)
        .arg(QFileInfo(result.backupPath).fileName());
}

} // namespace JetStoreConversion
