#pragma once

#include "store/db_connection.h"
#include "store/db_recordset.h"
#include "store/source_store.h"
#include "store/store_lock.h"

#include <QTemporaryDir>
#include <QtTest>

// A fresh store in a temporary folder, opened on the calling thread.
struct TempStore
{
    QTemporaryDir dir;
    DbConnection connection;
    QString path;

    TempStore()
    {
        path = dir.path() + QStringLiteral("/节目源.mdb");
        const QString error = SourceStore::openStore(connection, path);
        if (!error.isEmpty())
            qFatal("cannot open a temporary store: %s", qPrintable(error));
    }

    // Adds records with the given names, URLs and statuses; returns their IDs.
    std::vector<qint64> add(const QList<std::tuple<QString, QString, QString>> &rows)
    {
        std::vector<qint64> ids;
        for (const auto &[name, url, status] : rows) {
            connection.Execute(
                QStringLiteral("INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) VALUES (?, ?, ?, ?)"),
                {name, url, QStringLiteral("2014年7月6日"), status.isNull() ? QVariant() : QVariant(status)});
            auto result = connection.Execute(QStringLiteral("SELECT max(ID) FROM 电视直播源"));
            result->MoveFirst();
            ids.push_back(result->GetFieldByIndex(0).toLongLong());
        }
        return ids;
    }

    qint64 count()
    {
        auto result = connection.Execute(QStringLiteral("SELECT count(*) FROM 电视直播源"));
        result->MoveFirst();
        return result->GetFieldByIndex(0).toLongLong();
    }
};

// The rows of the store at path, read through a connection of its own; empty when it cannot open.
// The store's integrity check: "ok", or what it or the open said.
inline QString storeIntegrity(const QString &storePath)
{
    DbConnection connection;
    if (!connection.OpenJet(storePath))
        return connection.LastError();
    auto result = connection.Execute(QStringLiteral("PRAGMA integrity_check"));
    if (!result || !result->MoveFirst())
        return connection.LastError();
    return result->GetFieldByIndex(0).toString();
}

inline std::vector<SourceRow> storedRowsAt(const QString &storePath)
{
    DbConnection connection;
    std::vector<SourceRow> rows;
    if (SourceStore::openStore(connection, storePath).isEmpty())
        SourceStore::readAll(connection, rows);
    return rows;
}

// Whether another program holds the write lock now: a write transaction from here cannot start.
inline bool lockedByOther(DbConnection &connection)
{
    const int limit = StoreLock::waitLimitMs();
    StoreLock::setWaitLimitMs(0);
    const bool free = connection.Execute(QStringLiteral("BEGIN IMMEDIATE")) != nullptr;
    if (free)
        connection.Execute(QStringLiteral("ROLLBACK"));
    StoreLock::setWaitLimitMs(limit);
    return !free;
}
