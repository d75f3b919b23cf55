#include "exchange/exchange_export.h"

#include "base/status_line.h"
#include "exchange/exchange_texts.h"
#include "store/source_store.h"
#include "store/sqlite_statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// The columns an exchange file carries besides its ID, in the template's order. The texts after
// the first four are NULL for sources from a plain list, as in the store.
const QString kColumns[] = {SourceStore::kName,  SourceStore::kUrl,        SourceStore::kAddTime, SourceStore::kStatus,
                            SourceStore::kGroup, SourceStore::kAttributes, SourceStore::kOptions, SourceStore::kNote};
constexpr int kColumnCount = 8;
constexpr int kFirstNullable = 4;
constexpr int kTempAttempts = 16;
constexpr int kBatchRecords = 64;
constexpr int kStoreBusyTimeoutMs = 60000; // as long as the program's other store connections wait

// The exchange file under construction: a fresh template beside the target, renamed over it only
// once complete. Where the folder takes no new file but the target itself can be written, the
// template goes straight over the target, as a last resort.
class ReplacementFile
{
public:
    explicit ReplacementFile(const QString &target)
        : m_target(target)
    {
        // A link keeps pointing where it did: the file it names is the one replaced.
        const QFileInfo info(target);
        if (info.isSymLink())
            m_target = info.symLinkTarget();
    }
    ~ReplacementFile()
    {
        if (!m_workPath.isEmpty() && m_workPath != m_target)
            QFile::remove(m_workPath);
    }
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // Writes the empty template where the rows will go; the error text, empty on success.
    QString create()
    {
        const QByteArray bytes = SourceStore::templateBytes();
        if (bytes.isEmpty())
            return QStringLiteral("内置数据库模板缺失");
        const QFileInfo target(m_target);
        // A write-protected file stays as it is, as when it was written in place.
        if (target.exists() && !target.isWritable())
            return QStringLiteral("文件是只读的");
        for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
            const QString name =
                target.dir().filePath(QStringLiteral(".%1.%2.tmp")
                                          .arg(target.fileName())
                                          .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
            QFile file(name);
            // NewOnly: never a file someone else made; new files get the usual permissions.
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                if (QFileInfo::exists(name))
                    continue;
                break;
            }
            m_workPath = name;
            if (file.write(bytes) != bytes.size() || !file.flush())
                return file.errorString();
            file.close();
            if (target.exists())
                QFile::setPermissions(name, target.permissions());
            return QString();
        }
        m_workPath = m_target;
        QFile file(m_target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return file.errorString();
        if (file.write(bytes) != bytes.size() || !file.flush())
            return file.errorString();
        return QString();
    }

    const QString &workPath() const { return m_workPath; }
    // Nobody else reads the file until it is renamed: no journal is needed while filling it.
    bool isPrivate() const { return m_workPath != m_target; }

    // Puts the finished file in the target's place; the error text, empty on success.
    QString commit()
    {
        if (!isPrivate())
            return QString();
        QFile file(m_workPath);
        // On disk before it replaces the old file: a power cut leaves one or the other whole.
        if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0)
            return file.errorString();
        file.close();
        if (std::rename(QFile::encodeName(m_workPath).constData(), QFile::encodeName(m_target).constData()) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        m_workPath.clear();
        return QString();
    }

private:
    QString m_target;
    QString m_workPath;
};

// Encodes the texts of a run of records as UTF-8 into one buffer reused from run to run and
// binds them in place, record after record; SQLite reads them before the next run is encoded.
class RecordBinder
{
public:
    RecordBinder()
        : m_buffer(64 * 1024, Qt::Uninitialized)
    {
    }

    bool bind(sqlite3_stmt *statement, const SourceRecord *records, int count)
    {
        qsizetype most = 0;
        for (int r = 0; r < count; ++r) {
            const SourceRecord &record = records[r];
            most += record.name.size() + record.url.size() + record.addTime.size() + record.status.size()
                    + record.group().size() + record.attributes().size() + record.options().size()
                    + record.note().size();
        }
        if (3 * most > m_buffer.size())
            m_buffer.resize(3 * most);
        char *out = m_buffer.data();
        int parameter = 1;
        for (int r = 0; r < count; ++r) {
            const SourceRecord &record = records[r];
            const QString *texts[kColumnCount] = {&record.name,      &record.url,     &record.addTime,
                                                  &record.status,    &record.group(), &record.attributes(),
                                                  &record.options(), &record.note()};
            for (int i = 0; i < kColumnCount; ++i, ++parameter) {
                if (i >= kFirstNullable && texts[i]->isNull()) {
                    if (sqlite3_bind_null(statement, parameter) != SQLITE_OK)
                        return false;
                    continue;
                }
                char *end = m_encoder.appendToBuffer(out, *texts[i]);
                if (sqlite3_bind_text64(statement, parameter, out, sqlite3_uint64(end - out), SQLITE_STATIC,
                                        SQLITE_UTF8)
                    != SQLITE_OK)
                    return false;
                out = end;
            }
        }
        return true;
    }

private:
    QByteArray m_buffer;
    QStringEncoder m_encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

QString columnList()
{
    QStringList names;
    for (const QString &name : kColumns)
        names << quoteIdentifier(name);
    return names.join(u',');
}

// "INSERT ... VALUES (?,...), (?,...), ..." for the given number of records.
QString insertStatement(int records)
{
    const QString one = QStringLiteral("(?,?,?,?,?,?,?,?)");
    QStringList values;
    for (int r = 0; r < records; ++r)
        values << one;
    return QStringLiteral("INSERT INTO \"电视直播源\" (") + columnList() + QStringLiteral(") VALUES ")
           + values.join(u',');
}

// Adds the records in order; the error text, empty on success.
QString insertRecords(sqlite3 *db, const std::vector<SourceRecord> &records)
{
    // Many records a statement: the statement's own work for each run is shared by all of them.
    SqliteStatement batch(db, insertStatement(kBatchRecords));
    SqliteStatement single(db, insertStatement(1));
    if (!batch.isValid())
        return batch.errorText();
    if (!single.isValid())
        return single.errorText();
    RecordBinder binder;
    size_t next = 0;
    while (next < records.size()) {
        const bool full = records.size() - next >= size_t(kBatchRecords);
        sqlite3_stmt *statement = full ? batch.handle() : single.handle();
        const int count = full ? kBatchRecords : 1;
        if (!binder.bind(statement, records.data() + next, count) || sqlite3_step(statement) != SQLITE_DONE)
            return QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_reset(statement);
        next += size_t(count);
    }
    return QString();
}

// Makes the store readable beside the file (outside any transaction); the error text.
QString attachStore(sqlite3 *db, const QString &storePath)
{
    sqlite3_busy_timeout(db, kStoreBusyTimeoutMs);
    SqliteStatement attach(db, "ATTACH DATABASE ? AS store");
    if (!attach.isValid() || !attach.bindText(1, QDir::cleanPath(QFileInfo(storePath).absoluteFilePath()))
        || attach.step() != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString();
}

// Copies the attached store's records inside SQLite; their count, or -1 with the error text.
qint64 copyFromStore(sqlite3 *db, const QString &statusContains, QString *error)
{
    auto failed = [&] {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return qint64(-1);
    };
    // The list is made of the store's own column names that the file has too; an older store
    // lacks the playlist columns, which then stay NULL.
    QStringList storeColumns;
    {
        SqliteStatement info(db, "PRAGMA store.table_info(\"电视直播源\")");
        while (info.step() == SQLITE_ROW)
            storeColumns << info.text(1);
    }
    QStringList shared;
    for (const QString &name : kColumns) {
        if (storeColumns.contains(name, Qt::CaseInsensitive))
            shared << quoteIdentifier(name);
    }
    if (shared.isEmpty()) {
        *error = QStringLiteral("节目源.mdb 中没有数据表 电视直播源");
        return -1;
    }
    const QString list = shared.join(u',');
    QString sql = QStringLiteral("INSERT INTO main.\"电视直播源\" (") + list + QStringLiteral(") SELECT ") + list
                  + QStringLiteral(" FROM store.\"电视直播源\"");
    if (!statusContains.isEmpty())
        sql += QStringLiteral(" WHERE instr(\"检测信息\", ?) > 0");
    sql += QStringLiteral(" ORDER BY \"ID\"");
    SqliteStatement copy(db, sql);
    if (!copy.isValid() || (!statusContains.isEmpty() && !copy.bindText(1, statusContains))
        || copy.step() != SQLITE_DONE)
        return failed();
    return sqlite3_changes64(db);
}

// Makes the file, lets prepare() set up the connection, fill() add the rows inside one
// transaction, and puts the file in place.
ExchangeExportResult exportWith(const QString &chosenName, StatusLine &status,
                                const std::function<QString(sqlite3 *)> &prepare,
                                const std::function<qint64(sqlite3 *, QString *)> &fill)
{
    ExchangeExportResult result;
    result.path = ExchangeTexts::exchangePath(chosenName);
    const QString shownPath = QDir::toNativeSeparators(result.path);
    auto fail = [&](const QString &reason) {
        result.error = reason;
        status.setText(ExchangeTexts::exportFailed(reason));
        return result;
    };

    status.setText(ExchangeTexts::kExportStarted);
    ReplacementFile file(result.path);
    if (const QString error = file.create(); !error.isEmpty())
        return fail(QStringLiteral("无法写入文件 %1：%2").arg(shownPath, error));

    qint64 count = 0;
    {
        sqlite3 *raw = nullptr;
        const QByteArray name = file.workPath().toUtf8();
        const int rc = sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        std::unique_ptr<sqlite3, int (*)(sqlite3 *)> db(raw, sqlite3_close_v2);
        auto dbError = [&] { return QString::fromUtf8(raw ? sqlite3_errmsg(raw) : "out of memory"); };
        if (rc != SQLITE_OK) {
            result.openFailed = true;
            return fail(QStringLiteral("无法打开文件 %1：%2").arg(shownPath, dbError()));
        }
        // A file of our own that replaces the target only once complete needs neither journal
        // nor syncs while it fills; one written in place keeps its journal in memory.
        sqlite3_exec(
            raw, file.isPrivate() ? "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF" : "PRAGMA journal_mode=MEMORY",
            nullptr, nullptr, nullptr);
        if (prepare) {
            if (const QString error = prepare(raw); !error.isEmpty())
                return fail(QStringLiteral("文件 %1：%2").arg(shownPath, error));
        }
        if (sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            result.openFailed = true;
            return fail(QStringLiteral("无法打开文件 %1：%2").arg(shownPath, dbError()));
        }
        QString error;
        count = fill(raw, &error);
        if (count < 0) {
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(QStringLiteral("文件 %1：%2").arg(shownPath, error));
        }
        if (sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const QString reason = dbError();
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(QStringLiteral("文件 %1：%2").arg(shownPath, reason));
        }
        if (sqlite3_close(db.release()) != SQLITE_OK)
            return fail(QStringLiteral("文件 %1：无法关闭").arg(shownPath));
    }
    if (const QString error = file.commit(); !error.isEmpty())
        return fail(QStringLiteral("无法写入文件 %1：%2").arg(shownPath, error));
    result.written = true;
    result.count = count;
    status.setText(ExchangeTexts::kExportSucceeded);
    return result;
}

} // namespace

ExchangeExportResult ExportExchangeFile(const ExchangeExportJob &job, StatusLine &status)
{
    return exportWith(job.chosenName, status, nullptr, [&job](sqlite3 *db, QString *error) {
        *error = insertRecords(db, job.records);
        return error->isEmpty() ? qint64(job.records.size()) : qint64(-1);
    });
}

ExchangeExportResult ExportStoreToExchangeFile(const QString &storePath, const QString &statusContains,
                                               const QString &chosenName, StatusLine &status)
{
    return exportWith(
        chosenName, status, [&storePath](sqlite3 *db) { return attachStore(db, storePath); },
        [&statusContains](sqlite3 *db, QString *error) { return copyFromStore(db, statusContains, error); });
}
