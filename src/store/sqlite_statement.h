#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

// A table or column name as an SQL identifier: in double quotes, inner quotes doubled.
QString quoteIdentifier(const QString &name);

// One prepared SQLite statement, finalized when it goes out of scope. Values are always bound
// as parameters, never pasted into the statement text.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const QString &sql);
    SqliteStatement(sqlite3 *db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;

    bool isValid() const { return m_stmt != nullptr; }
    QString errorText() const;

    bool bind(int index, const QVariant &value); // index from 1
    bool bindText(int index, const QString &text);
    bool bindInt64(int index, qint64 value);
    bool bindAll(const QVariantList &values);
    int step(); // the SQLite result code
    bool reset();

    int columnCount() const;
    QString columnName(int column) const;
    QString columnDeclaredType(int column) const;
    QVariant value(int column) const;
    QString text(int column) const;
    qint64 int64(int column) const;

    sqlite3_stmt *handle() const { return m_stmt; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_prepareError;
};
