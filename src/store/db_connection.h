#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <mutex>

struct sqlite3;
class DbRecordset;

// The program's connection wrapper over one SQLite 3 database file. Errors are values: every
// operation reports success as a result and keeps the reason in lastErrorText; nothing throws.
// One connection belongs to one thread; a worker opens its own connection on the same file.
class DbConnection
{
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    bool HasObject() const { return true; }
    QString LastError();
    std::shared_ptr<sqlite3> GetObject() const { return m_db; }
    int GetState() const { return IsOpen() ? 1 : 0; }
    int GetCursorLocation() const { return m_cursorLocation; }
    bool SetCursorLocation(int location);

    // "Data Source=<path>" (other parts of the string are passed over).
    bool Open(const QString &connectionString);
    bool OpenJet(const QString &path, const QString &password = QString(), bool hasPassword = false);
    bool OpenAce(const QString &path, const QString &password = QString(), bool hasPassword = false);
    bool OpenSqlServer(const QString &server, const QString &database, const QString &user, const QString &password);
    bool Close();

    // Runs one statement with its values bound in order to the "?" markers. Returns the result
    // (rows of a query, an empty closed record set otherwise), or nullptr when the call failed.
    std::shared_ptr<DbRecordset> Execute(const QString &statement, const QVariantList &values = {},
                                         qint64 *recordsAffected = nullptr);

    int GetMode() const { return m_mode; }
    bool SetMode(int mode);
    bool SetConnectionTimeout(int ms);
    int GetConnectionTimeout() const { return m_connectionTimeoutSeconds * 1000; }
    int BeginTrans();
    bool CommitTrans();
    bool RollbackTrans();
    bool IsOpen() const { return m_db != nullptr; }
    QString GetProvider() const;
    QString GetVersion() const;

    QString lastErrorText() const;
    QString path() const { return m_path; }

    // Shared by DbRecordset: records the outcome of a call on this connection.
    bool CheckError(int sqliteCode);
    void setLastErrorText(const QString &text);

private:
    bool openFile(const QString &path);

    std::shared_ptr<sqlite3> m_db;
    QString m_path;
    mutable std::mutex m_errorMutex;
    QString m_lastErrorText;
    int m_cursorLocation = 2;
    int m_mode = 0;
    int m_connectionTimeoutSeconds = 15;
    int m_transactionLevel = 0;
};
