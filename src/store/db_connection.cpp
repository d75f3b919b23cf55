/*
 * Opens a SQLite file and runs statements and nested transactions on it. Every call records its
 * outcome in lastErrorText through setLastErrorText or CheckError; an empty text means the last
 * call succeeded. The handle is held in a shared_ptr that record sets also take through GetObject,
 * so the file stays open until the last of them lets go. The deleter installed in openFile also
 * removes the lock-wait state that StoreLock set up.
 */
#include "store/db_connection.h"

#include "store/db_recordset.h"
#include "store/sqlite_statement.h"
#include "store/store_errors.h"
#include "store/store_lock.h"

#include <QElapsedTimer>

#include <sqlite3.h>

namespace {

QString errorOf(sqlite3 *db, int code)
{
    // A handle that failed to open can still carry a message; with no handle, only the code can be
    // turned into text.
    if (db)
        return StoreErrors::lastError(db);
    return QString::fromUtf8(sqlite3_errstr(code));
}

QString openFailure(const QString &path, const QString &sqliteText)
{
    const QString problem = StoreErrors::openProblem(path);
    // The problem is shown only when it adds something. Example: if openProblem gives "X" and
    // SQLite's text begins with "X", only SQLite's text appears.
    if (problem.isEmpty() || sqliteText.startsWith(problem))
        return QStringLiteral("无法打开数据库文件 %1: %2").arg(path, sqliteText);
    return QStringLiteral("无法打开数据库文件 %1: %2（%3）").arg(path, problem, sqliteText);
}

} // namespace

DbConnection::DbConnection() = default;

DbConnection::~DbConnection()
{
    if (IsOpen())
        Close();
}

QString DbConnection::lastErrorText() const
{
    // The mutex lets the error text be read while another thread records an outcome on this
    // connection.
    std::lock_guard lock(m_errorMutex);
    return m_lastErrorText;
}

void DbConnection::setLastErrorText(const QString &text)
{
    std::lock_guard lock(m_errorMutex);
    m_lastErrorText = text;
}

bool DbConnection::CheckError(int sqliteCode)
{
    // DONE and ROW are normal results of stepping a statement, so they count as success just like
    // OK.
    const bool ok = sqliteCode == SQLITE_OK || sqliteCode == SQLITE_DONE || sqliteCode == SQLITE_ROW;
    setLastErrorText(ok ? QString() : errorOf(m_db.get(), sqliteCode));
    return ok;
}

QString DbConnection::LastError()
{
    return lastErrorText();
}

bool DbConnection::SetCursorLocation(int location)
{
    m_cursorLocation = location;
    setLastErrorText(QString());
    return true;
}

bool DbConnection::openFile(const QString &path)
{
    // Reopening drops the previous handle first, which also clears the transaction depth.
    if (IsOpen())
        Close();
    sqlite3 *raw = nullptr;
    const QByteArray file = path.toUtf8();
    // No CREATE flag: a missing file is an error, as with any store that must already exist.
    int rc = sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        setLastErrorText(openFailure(path, errorOf(raw, rc)));
        // sqlite3_open_v2 can return a handle even on failure, and that handle must still be
        // closed.
        sqlite3_close_v2(raw);
        return false;
    }
    // Another program may hold the write lock: wait for it, within a bound, and say so.
    void *lockWait = StoreLock::install(raw);
    // With extended codes off, SQLite returns plain primary codes, so the SQLITE_BUSY comparison
    // below matches.
    sqlite3_extended_result_codes(raw, 0);
    // A file that is not an SQLite database shows itself at the first read.
    // Turning a new store to WAL needs it to itself for a moment; a program opening it at the same
    // time is refused without a wait, so the step is tried again within the lock bound.
    QElapsedTimer clock;
    clock.start();
    while ((rc = sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY;",
                              nullptr, nullptr, nullptr))
               == SQLITE_BUSY
           && clock.elapsed() < StoreLock::waitLimitMs())
        sqlite3_sleep(10);
    if (rc != SQLITE_OK) {
        setLastErrorText(openFailure(path, errorOf(raw, rc)));
        sqlite3_close_v2(raw);
        // On this path the handle is not yet owned by m_db, so the lock-wait state has to be
        // released by hand.
        StoreLock::release(lockWait);
        return false;
    }
    m_db.reset(raw, [lockWait](sqlite3 *db) {
        // A statement still unfinalized keeps the handle alive; it must not wait on freed state.
        sqlite3_busy_handler(db, nullptr, nullptr);
        sqlite3_close_v2(db);
        StoreLock::release(lockWait);
    });
    m_path = path;
    // A fresh handle has no savepoints open, so the depth counter starts again at 0.
    m_transactionLevel = 0;
    setLastErrorText(QString());
    return true;
}

bool DbConnection::Open(const QString &connectionString)
{
    const QString key = QStringLiteral("Data Source=");
    const qsizetype at = connectionString.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0) {
        setLastErrorText(QStringLiteral("连接字符串中没有数据源 (Data Source)"));
        return false;
    }
    // Only the text after the key, up to the next ';', is used. Example: "Provider=x;Data Source=
    // store.db ;Mode=1" opens "store.db".
    QString path = connectionString.mid(at + key.size());
    const qsizetype end = path.indexOf(u';');
    if (end >= 0)
        path.truncate(end);
    return openFile(path.trimmed());
}

bool DbConnection::OpenJet(const QString &path, const QString &password, bool hasPassword)
{
    // Store files carry no password here; the arguments stay for callers written against it.
    Q_UNUSED(password);
    Q_UNUSED(hasPassword);
    return openFile(path);
}

bool DbConnection::OpenAce(const QString &path, const QString &password, bool hasPassword)
{
    // No handle is opened here; the call always fails with the message below, and any open
    // connection stays as it was.
    Q_UNUSED(path);
    Q_UNUSED(password);
    Q_UNUSED(hasPassword);
    setLastErrorText(QStringLiteral("未找到提供程序 Microsoft.Ace.OLEDB.12.0：本程序的数据库引擎是 SQLite 3"));
    return false;
}

bool DbConnection::OpenSqlServer(const QString &server, const QString &database, const QString &user,
                                 const QString &password)
{
    Q_UNUSED(server);
    Q_UNUSED(database);
    Q_UNUSED(user);
    Q_UNUSED(password);
    setLastErrorText(QStringLiteral("未找到提供程序 SQLOLEDB.1：本程序的数据库引擎是 SQLite 3"));
    return false;
}

bool DbConnection::Close()
{
    if (!IsOpen()) {
        setLastErrorText(QStringLiteral("连接未打开，无法关闭"));
        return false;
    }
    // Record sets that still hold the handle keep the database open until they release it.
    m_db.reset();
    m_transactionLevel = 0;
    setLastErrorText(QString());
    return true;
}

std::shared_ptr<DbRecordset> DbConnection::Execute(const QString &statement, const QVariantList &values,
                                                   qint64 *recordsAffected)
{
    // The count is zeroed first, so every failure path leaves it at 0.
    if (recordsAffected)
        *recordsAffected = 0;
    if (!IsOpen()) {
        setLastErrorText(QStringLiteral("连接未打开"));
        return nullptr;
    }
    SqliteStatement stmt(m_db.get(), statement);
    if (!stmt.isValid()) {
        setLastErrorText(stmt.errorText());
        return nullptr;
    }
    if (!stmt.bindAll(values)) {
        setLastErrorText(stmt.errorText());
        return nullptr;
    }
    auto result = std::make_shared<DbRecordset>();
    // A statement that yields columns is read in full into the record set; any other statement is
    // stepped once, and its change count is reported.
    if (stmt.columnCount() > 0) {
        if (!result->loadFrom(stmt)) {
            setLastErrorText(stmt.errorText());
            return nullptr;
        }
    } else {
        const int rc = stmt.step();
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            setLastErrorText(stmt.errorText());
            return nullptr;
        }
        if (recordsAffected)
            *recordsAffected = sqlite3_changes64(m_db.get());
    }
    setLastErrorText(QString());
    return result;
}

bool DbConnection::SetMode(int mode)
{
    // Values from 0 to 16 are accepted. A rejected value leaves both the mode and the error text
    // unchanged.
    if (mode < 0 || mode > 16)
        return false;
    m_mode = mode;
    return true;
}

bool DbConnection::SetConnectionTimeout(int ms)
{
    // The value is stored in whole seconds. Example: 1500 ms becomes 1 s, so GetConnectionTimeout
    // then returns 1000.
    m_connectionTimeoutSeconds = ms / 1000;
    setLastErrorText(QString());
    return true;
}

int DbConnection::BeginTrans()
{
    if (!IsOpen()) {
        setLastErrorText(QStringLiteral("连接未打开"));
        return 0;
    }
    // Savepoints are named by depth: the first call creates level1, a nested call creates level2.
    // Outside a transaction, SQLite's SAVEPOINT also begins one.
    const QByteArray sql = QByteArray("SAVEPOINT level") + QByteArray::number(m_transactionLevel + 1);
    const int rc = sqlite3_exec(m_db.get(), sql.constData(), nullptr, nullptr, nullptr);
    if (!CheckError(rc))
        return 0;
    // The return value is the new depth, or 0 on failure, so a caller can test it like a boolean.
    return ++m_transactionLevel;
}

bool DbConnection::CommitTrans()
{
    if (!IsOpen() || m_transactionLevel == 0) {
        setLastErrorText(QStringLiteral("没有活动的事务"));
        return false;
    }
    // Releasing the innermost savepoint merges its work into the enclosing level; releasing level1
    // commits.
    const QByteArray sql = QByteArray("RELEASE level") + QByteArray::number(m_transactionLevel);
    const int rc = sqlite3_exec(m_db.get(), sql.constData(), nullptr, nullptr, nullptr);
    if (!CheckError(rc))
        return false;
    --m_transactionLevel;
    return true;
}

bool DbConnection::RollbackTrans()
{
    if (!IsOpen() || m_transactionLevel == 0) {
        setLastErrorText(QStringLiteral("没有活动的事务"));
        return false;
    }
    const QByteArray name = QByteArray("level") + QByteArray::number(m_transactionLevel);
    const QByteArray rollback = QByteArray("ROLLBACK TO ") + name;
    const QByteArray release = QByteArray("RELEASE ") + name;
    // ROLLBACK TO undoes the work but leaves the savepoint open, so it is released too; the
    // release runs only if the rollback succeeded.
    int rc = sqlite3_exec(m_db.get(), rollback.constData(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(m_db.get(), release.constData(), nullptr, nullptr, nullptr);
    if (!CheckError(rc))
        return false;
    --m_transactionLevel;
    return true;
}

QString DbConnection::GetProvider() const
{
    return QStringLiteral("SQLite");
}

QString DbConnection::GetVersion() const
{
    return QString::fromLatin1(sqlite3_libversion());
}
