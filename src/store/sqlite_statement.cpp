/*
 * Wraps one prepared SQLite statement. The constructors prepare it and keep a reason when that
 * fails, the bind methods fill its parameters, step and reset run it, and the column readers turn
 * the current row into Qt values. When preparing fails, or bindAll is given the wrong number of
 * values, the object holds no handle: isValid is then false, and errorText returns the kept reason
 * rather than the connection's last message. A move passes the handle on, so only one object
 * finalizes it. quoteIdentifier is separate from the class and quotes names that go into the
 * statement text.
 */
#include "store/sqlite_statement.h"

#include "store/store_errors.h"

#include <sqlite3.h>

// The UTF-8 temporary lives until the whole expression ends, which covers the prepare in the
// delegated constructor.
SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql)
    : SqliteStatement(db, sql.toUtf8().constData())
{
}

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql)
    : m_db(db)
{
    // Without a connection nothing is prepared and m_stmt stays null, so errorText returns this
    // text.
    if (!db) {
        m_prepareError = QStringLiteral("连接未打开");
        return;
    }
    // The message is read before finalize, while the connection's error still belongs to this
    // prepare.
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        m_prepareError = StoreErrors::lastError(db);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    } else if (!m_stmt) {
        m_prepareError = QStringLiteral("空的SQL语句");
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(other.m_db)
    , m_stmt(other.m_stmt)
    , m_prepareError(std::move(other.m_prepareError))
{
    // Nulling the source's handle stops its destructor from finalizing the statement this object
    // now owns.
    other.m_stmt = nullptr;
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    // Without this check a self-move would finalize the handle and then keep it.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_prepareError = std::move(other.m_prepareError);
        other.m_stmt = nullptr;
    }
    return *this;
}

QString SqliteStatement::errorText() const
{
    // Once a kept reason applies, the connection's error may belong to some other call. With a
    // live handle, call this right after the step or bind that failed.
    if (!m_stmt)
        return m_prepareError;
    return StoreErrors::lastError(m_db);
}

bool SqliteStatement::bindText(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes now, because utf8 is freed when this returns.
    // The byte length is passed, so text holding NUL characters stays whole.
    return sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStatement::bindInt64(int index, qint64 value)
{
    return sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK;
}

bool SqliteStatement::bind(int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
    // Bool and integer types bind as 64-bit integers (true binds 1), floats bind as double and
    // byte arrays as blobs. Any other type binds as its toString() text.
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return bindInt64(index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(m_stmt, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default:
        return bindText(index, value.toString());
    }
}

bool SqliteStatement::bindAll(const QVariantList &values)
{
    // A count mismatch discards the statement, and errorText then gives both counts, e.g. 3 needed
    // and 2 given. A later bind failure stops the loop and leaves the earlier bindings in place.
    if (values.size() != sqlite3_bind_parameter_count(m_stmt)) {
        m_prepareError = QStringLiteral("参数个数不符: 语句需要 %1 个, 给出 %2 个")
                             .arg(sqlite3_bind_parameter_count(m_stmt))
                             .arg(values.size());
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        // Parameters are numbered from 1, so values[0] fills ?1.
        if (!bind(i + 1, values[i]))
            return false;
    }
    return true;
}

int SqliteStatement::step()
{
    return sqlite3_step(m_stmt);
}

bool SqliteStatement::reset()
{
    // The bindings are cleared first, so a reused statement carries none of the last run's values.
    // sqlite3_reset also reports a failure of the previous step.
    sqlite3_clear_bindings(m_stmt);
    return sqlite3_reset(m_stmt) == SQLITE_OK;
}

int SqliteStatement::columnCount() const
{
    // This is the only column reader that checks for a missing handle.
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString SqliteStatement::columnDeclaredType(int column) const
{
    const char *type = sqlite3_column_decltype(m_stmt, column);
    return type ? QString::fromUtf8(type) : QString();
}

QString SqliteStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return QString();
    // The byte count is read after the text call, so it matches the UTF-8 form; SQL NULL gives a
    // null QString.
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

qint64 SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QVariant SqliteStatement::value(int column) const
{
    // The stored type of this row's value chooses the result, not the declared type. NULL gives an
    // invalid QVariant.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant();
    }
}

QString quoteIdentifier(const QString &name)
{
    // For example, a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}
