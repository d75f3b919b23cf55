#pragma once

#include "base/status_line.h"
#include "store/source_record.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtTest>

#include <sqlite3.h>

#include <optional>
#include <vector>

// Helpers of the exchange tests: reading a file's rows back with plain SQLite, and fingerprints
// that show whether a file or a store changed.
namespace ExchangeFixtures {

inline QString testData(const QString &name)
{
    return qEnvironmentVariable("SHUXIA_TEST_DATA") + QStringLiteral("/data/") + name;
}

struct FileRow
{
    qint64 id = 0;
    std::optional<QString> name, url, addTime, status;
};

// Every row of 电视直播源 in an SQLite file, in ID order.
inline std::vector<FileRow> readRows(const QString &path)
{
    std::vector<FileRow> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID, 节目名称, 直播地址, 添加时间, 检测信息 FROM 电视直播源 ORDER BY ID", -1, &query,
                       nullptr);
    auto text = [query](int c) -> std::optional<QString> {
        if (sqlite3_column_type(query, c) == SQLITE_NULL)
            return std::nullopt;
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query, c)),
                                 sqlite3_column_bytes(query, c));
    };
    while (query && sqlite3_step(query) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int64(query, 0), text(1), text(2), text(3), text(4)});
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
}

// Runs statements on an SQLite file; fails the test on an error.
inline void execute(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
             SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

// A fingerprint of the file's bytes; for a huge file its size and change time stand in.
inline QByteArray fileHash(const QString &path)
{
    const QFileInfo info(path);
    if (info.size() > (qint64(64) << 20))
        return QByteArray::number(info.size()) + ' ' + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The store's rows as one text, to compare before and after.
inline QString storeFingerprint(const QString &path)
{
    QString all;
    for (const FileRow &row : readRows(path)) {
        all += QString::number(row.id) + u'|' + row.name.value_or(QStringLiteral("<NULL>")) + u'|'
               + row.url.value_or(QStringLiteral("<NULL>")) + u'|' + row.addTime.value_or(QStringLiteral("<NULL>"))
               + u'|' + row.status.value_or(QStringLiteral("<NULL>")) + u'\n';
    }
    return all;
}

inline SourceRecord record(const QString &name, const QString &url, const QString &addTime, const QString &status)
{
    SourceRecord r;
    r.name = name;
    r.url = url;
    r.addTime = addTime;
    r.status = status;
    return r;
}

} // namespace ExchangeFixtures
