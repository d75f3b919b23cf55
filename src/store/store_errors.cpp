#include "store/store_errors.h"

#include "store/store_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace StoreErrors {

namespace {

// A write that found no room shows as a full disk only sometimes (SQLite reports some of them
// as a failed read or write): the folder's free space settles it.
bool noRoomIn(const QString &folder)
{
    struct statvfs info = {};
    return ::statvfs(QFile::encodeName(folder).constData(), &info) == 0 && info.f_bavail == 0;
}

const QString kDiskFull = QStringLiteral("磁盘空间已满，无法写入节目源数据库");

} // namespace

QString lastError(sqlite3 *db)
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_BUSY:
        // The other program kept its lock past our bound.
        return StoreLock::errorText(db);
    case SQLITE_READONLY:
        return QStringLiteral("节目源数据库是只读的，无法写入（%1）").arg(text);
    case SQLITE_FULL:
        return kDiskFull + QStringLiteral("（%1）").arg(text);
    case SQLITE_IOERR: {
        const char *file = sqlite3_db_filename(db, "main");
        if (file && *file && noRoomIn(QFileInfo(QFile::decodeName(file)).absolutePath()))
            return kDiskFull + QStringLiteral("（%1）").arg(text);
        return text;
    }
    default:
        return text;
    }
}

QString openProblem(const QString &path)
{
    const QFileInfo info(path);
    // access() asks the kernel, so a read-only mount counts even for the superuser.
    const auto allowed = [](const QString &file, int mode) {
        return ::access(QFile::encodeName(file).constData(), mode) == 0;
    };
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    if (info.isDir())
        return QStringLiteral("这是一个文件夹，不是节目源数据库文件");
    if (!info.exists()) {
        if (!allowed(info.absolutePath(), W_OK | X_OK))
            return QStringLiteral("文件夹 %1 不可写入，无法创建节目源数据库").arg(folder);
        return noRoomIn(info.absolutePath()) ? kDiskFull : QString();
    }
    if (!allowed(path, R_OK))
        return QStringLiteral("没有读取节目源数据库的权限");
    if (!allowed(info.absolutePath(), W_OK | X_OK))
        return QStringLiteral("文件夹 %1 不可写入（节目源数据库需要在同一文件夹中写入日志文件）").arg(folder);
    if (noRoomIn(info.absolutePath()))
        return kDiskFull;
    return QString();
}

} // namespace StoreErrors
