#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct sqlite3_stmt;

enum class ExchangeFileKind { Unknown, Sqlite, Jet };

// The rows of table 电视直播源 in a file brought to the program: an exchange file (SQLite 3) or a
// Jet database from an older installation. The file is only read, never changed.
class ExchangeRowSource
{
public:
    virtual ~ExchangeRowSource() = default;

    // The table's columns as the file names them.
    virtual const QStringList &columns() const = 0;
    // How many rows next() will give.
    virtual qint64 rowCount() const = 0;
    // Steps to the next row in ID order; false at the end or on a failure (then error() says why).
    virtual bool next() = 0;
    // Binds the current row's value of column (as is; NULL stays NULL) to a statement parameter.
    virtual bool bind(int column, sqlite3_stmt *statement, int parameter) = 0;
    // The current row's value of column as text; nullopt for NULL.
    virtual std::optional<QString> text(int column) const = 0;
    // The same, for a column whose values repeat from row to row (add times, statuses): a value
    // equal to the one before is given as the same shared string.
    virtual std::optional<QString> repeatedText(int column) { return text(column); }
    virtual QString error() const = 0;
    // What the file is; an SQLite file can also be attached to the store and copied there whole.
    virtual ExchangeFileKind kind() const = 0;

    // The index of a column, letter case ignored; -1 when the table has none of that name.
    int columnIndex(const QString &name) const;
};

// Tells the kind by the file's first bytes.
ExchangeFileKind exchangeFileKind(const QByteArray &head);

// Opens path for reading. On failure returns nullptr and sets error to a reason that names the
// file (missing, empty, not a database, damaged, locked, no table 电视直播源).
std::unique_ptr<ExchangeRowSource> openExchangeSource(const QString &path, QString *error);
