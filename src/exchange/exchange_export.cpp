#include "exchange/exchange_export.h"

#include "base/status_line.h"
#include "exchange/exchange_texts.h"
#include "store/source_store.h"
#include "store/sqlite_statement.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace {

QString writeTemplateOver(const QString &path)
{
    const QByteArray bytes = SourceStore::templateBytes();
    if (bytes.isEmpty())
        return QStringLiteral("内置数据库模板缺失");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    file.close();
    return QString();
}

// The text stays alive until the row is stored: SQLite reads it in place, no copy of ours.
bool bindText(sqlite3_stmt *statement, int parameter, const QString &text)
{
    return sqlite3_bind_text64(statement, parameter, reinterpret_cast<const char *>(text.utf16()),
                               sqlite3_uint64(text.size()) * 2, SQLITE_STATIC, SQLITE_UTF16LE)
           == SQLITE_OK;
}

// A plain list's sources carry none of the playlist texts: NULL, as in the store.
bool bindNullable(sqlite3_stmt *statement, int parameter, const QString &text)
{
    if (text.isNull())
        return sqlite3_bind_null(statement, parameter) == SQLITE_OK;
    return bindText(statement, parameter, text);
}

// Adds the records and commits; the error text, empty on success.
QString insertRecords(sqlite3 *db, const std::vector<SourceRecord> &records)
{
    // A playlist entry's group, attributes, option lines and note travel with it.
    SqliteStatement insert(db, "INSERT INTO \"电视直播源\" (\"节目名称\", \"直播地址\", \"添加时间\", \"检测信息\", "
                               "\"分组\", \"属性\", \"选项\", \"备注\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.isValid())
        return insert.errorText();
    sqlite3_stmt *statement = insert.handle();
    for (const SourceRecord &record : records) {
        if (!bindText(statement, 1, record.name) || !bindText(statement, 2, record.url)
            || !bindText(statement, 3, record.addTime) || !bindText(statement, 4, record.status)
            || !bindNullable(statement, 5, record.group) || !bindNullable(statement, 6, record.attributes)
            || !bindNullable(statement, 7, record.options) || !bindNullable(statement, 8, record.note)
            || sqlite3_step(statement) != SQLITE_DONE)
            return QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_reset(statement);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString();
}

} // namespace

ExchangeExportResult ExportExchangeFile(const ExchangeExportJob &job, StatusLine &status)
{
    ExchangeExportResult result;
    result.path = ExchangeTexts::exchangePath(job.chosenName);
    const QString shownPath = QDir::toNativeSeparators(result.path);
    auto fail = [&](const QString &reason) {
        result.error = reason;
        status.setText(ExchangeTexts::exportFailed(reason));
        return result;
    };

    status.setText(ExchangeTexts::kExportStarted);
    if (const QString error = writeTemplateOver(result.path); !error.isEmpty())
        return fail(QStringLiteral("无法写入文件 %1：%2").arg(shownPath, error));

    sqlite3 *raw = nullptr;
    const QByteArray file = result.path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> db(raw, sqlite3_close_v2);
    auto dbError = [&] { return QString::fromUtf8(raw ? sqlite3_errmsg(raw) : "out of memory"); };
    if (rc != SQLITE_OK) {
        result.openFailed = true;
        return fail(QStringLiteral("无法打开文件 %1：%2").arg(shownPath, dbError()));
    }
    // A new file nobody reads yet: its journal can stay in memory. It stays one single file.
    sqlite3_exec(raw, "PRAGMA journal_mode=MEMORY", nullptr, nullptr, nullptr);
    if (sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        result.openFailed = true;
        return fail(QStringLiteral("无法打开文件 %1：%2").arg(shownPath, dbError()));
    }
    if (const QString error = insertRecords(raw, job.records); !error.isEmpty()) {
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(QStringLiteral("文件 %1：%2").arg(shownPath, error));
    }
    result.written = true;
    result.count = qint64(job.records.size());
    status.setText(ExchangeTexts::kExportSucceeded);
    return result;
}
