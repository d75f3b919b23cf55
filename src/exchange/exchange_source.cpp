/*
 * Opens a file brought in for import and gives the rows of its 电视直播源 table through one row-source
 * interface, whatever the file's format. openExchangeSource checks the path, reads the first
 * bytes, and exchangeFileKind picks SQLite or Jet by signature. An SQLite file is read lazily:
 * next() steps a prepared query. A Jet file is read whole by readJetTable and walked by index.
 * Callers step next() and then read the current row with bind, text or repeatedText; every failure
 * reason is wrapped by fileReason so that it names the file.
 */
#include "exchange/exchange_source.h"

#include "exchange/jet_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <map>

namespace {

// How long a read waits on a file that another connection has locked before SQLite reports
// "database is locked", which fail() then rewords.
constexpr int kBusyTimeoutMs = 1000;
// The one table read from either kind of file; it is also named in the no-table reason.
const QString kTable = QStringLiteral("电视直播源");

// Prefixes a reason with the file's path, in the platform's separators, so every message from
// openExchangeSource names the file.
QString fileReason(const QString &path, const QString &reason)
{
    return QStringLiteral("文件 %1 无法作为小枢匣格式导入：%2").arg(QDir::toNativeSeparators(path), reason);
}

// Reads the table straight from the SQLite file: m_db and m_rows live as long as the source, and
// each next() steps the query once, so a row's values last only until the following next().
class SqliteRowSource final : public ExchangeRowSource
{
public:
    // The statement is finalized before the connection closes; both calls accept null, so a source
    // whose open failed partway is torn down the same way.
    ~SqliteRowSource() override
    {
        sqlite3_finalize(m_rows);
        sqlite3_close_v2(m_db);
    }

    // Must succeed before any other member is used; on failure error holds the reason as fail()
    // words it.
    bool open(const QString &path, QString *error)
    {
        const QByteArray file = path.toUtf8();
        // Read-only: an import never changes the file it reads.
        int rc = sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        // sqlite3_open_v2 can set m_db even when it fails, so fail() can still read its message,
        // and the destructor closes it.
        if (rc != SQLITE_OK)
            return fail(error);
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        // The file comes from outside: a view in place of the table would run whatever query it
        // holds (an endless one hangs the import), and its schema is not trusted to call functions.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);

        sqlite3_stmt *count = nullptr;
        // The count is taken first for rowCount(); a missing table already fails here, and fail()
        // turns that into the no-table reason.
        rc = sqlite3_prepare_v2(m_db, "SELECT count(*) FROM \"电视直播源\"", -1, &count, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(count);
        // A failed prepare leaves rc other than SQLITE_ROW, as does a failed step, so both take
        // this branch.
        if (rc != SQLITE_ROW) {
            sqlite3_finalize(count);
            return fail(error);
        }
        m_rowCount = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);

        // The file's own IDs give the order; a table without them keeps the order it was written in.
        rc = sqlite3_prepare_v2(m_db, "SELECT * FROM \"电视直播源\" ORDER BY \"ID\"", -1, &m_rows, nullptr);
        // The first prepare fails when there is no ID column and leaves m_rows null, so the rowid
        // query can reuse it.
        if (rc != SQLITE_OK)
            rc = sqlite3_prepare_v2(m_db, "SELECT * FROM \"电视直播源\" ORDER BY rowid", -1, &m_rows, nullptr);
        if (rc != SQLITE_OK)
            return fail(error);
        // Column names are known once the query is prepared, without a step, so columns() is ready
        // before the first next().
        for (int c = 0; c < sqlite3_column_count(m_rows); ++c)
            m_columns << QString::fromUtf8(sqlite3_column_name(m_rows, c));
        return true;
    }

    const QStringList &columns() const override { return m_columns; }
    qint64 rowCount() const override { return m_rowCount; }

    // Tells the normal end (SQLITE_DONE, error stays empty) from a failure, whose message error()
    // then returns; either way the caller stops.
    bool next() override
    {
        const int rc = sqlite3_step(m_rows);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }

    // Passes the value on with its own SQLite type, so integers, blobs and NULL reach the store as
    // they are.
    bool bind(int column, sqlite3_stmt *statement, int parameter) override
    {
        return sqlite3_bind_value(statement, parameter, sqlite3_column_value(m_rows, column)) == SQLITE_OK;
    }

    std::optional<QString> text(int column) const override
    {
        // Checked first so that NULL stays apart from empty text.
        if (sqlite3_column_type(m_rows, column) == SQLITE_NULL)
            return std::nullopt;
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_rows, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_rows, column));
    }

    // Decodes only when the raw bytes differ from this column's last value; otherwise it returns
    // the cached QString, which shares its data. For example, statuses A, A, B decode twice, and
    // the first two results share one string.
    std::optional<QString> repeatedText(int column) override
    {
        if (sqlite3_column_type(m_rows, column) == SQLITE_NULL)
            return std::nullopt;
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_rows, column));
        const QByteArrayView bytes(data, sqlite3_column_bytes(m_rows, column));
        Repeat &last = m_repeats[column];
        // A null cached text marks the first call for this column, when there are no bytes yet to
        // compare.
        if (last.text.isNull() || last.bytes != bytes) {
            last.bytes = bytes.toByteArray();
            last.text = QString::fromUtf8(bytes);
        }
        return last.text;
    }

    QString error() const override { return m_error; }
    ExchangeFileKind kind() const override { return ExchangeFileKind::Sqlite; }

private:
    // The per-column cache for repeatedText: the raw bytes that the next row is compared with, and
    // the string decoded from them.
    struct Repeat
    {
        QByteArray bytes;
        QString text;
    };

    // Turns SQLite's message into the reason shown to the user, rewording four common messages; a
    // null m_db means the open could not even allocate a handle.
    bool fail(QString *error)
    {
        if (error) {
            QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            // Matched by prefix, because SQLite appends the table's name to this message.
            if (reason.startsWith(QStringLiteral("no such table")))
                reason = QStringLiteral("没有数据表 ") + kTable;
            else if (reason == QStringLiteral("file is not a database"))
                reason = QStringLiteral("不是数据库文件 (file is not a database)");
            else if (reason == QStringLiteral("database disk image is malformed"))
                reason = QStringLiteral("数据库文件已损坏 (database disk image is malformed)");
            else if (reason == QStringLiteral("database is locked"))
                reason = QStringLiteral("文件正被其他程序锁定 (database is locked)");
            *error = reason;
        }
        return false;
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_rows = nullptr;
    QStringList m_columns;
    // Keyed by column index; an entry is made on the first repeatedText call for that column.
    std::map<int, Repeat> m_repeats;
    qint64 m_rowCount = 0;
    QString m_error;
};

// Walks a Jet table that readJetTable has already loaded whole, so next() cannot fail and error()
// is always empty.
class JetRowSource final : public ExchangeRowSource
{
public:
    explicit JetRowSource(JetTable table)
        : m_table(std::move(table))
    {
    }

    const QStringList &columns() const override { return m_table.columns; }
    qint64 rowCount() const override { return qint64(m_table.rows.size()); }

    // m_next counts the rows handed out; m_current is the row that the accessors read, valid only
    // after next() has returned true.
    bool next() override
    {
        if (m_next >= m_table.rows.size())
            return false;
        m_current = m_next++;
        return true;
    }

    // Jet values are held as text, so each is bound as UTF-8 text or as NULL; SQLITE_TRANSIENT
    // makes SQLite copy the bytes before utf8 goes out of scope.
    bool bind(int column, sqlite3_stmt *statement, int parameter) override
    {
        const std::optional<QString> &value = m_table.rows[m_current][size_t(column)];
        if (!value)
            return sqlite3_bind_null(statement, parameter) == SQLITE_OK;
        const QByteArray utf8 = value->toUtf8();
        return sqlite3_bind_text64(statement, parameter, utf8.constData(), sqlite3_uint64(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8)
               == SQLITE_OK;
    }

    std::optional<QString> text(int column) const override { return m_table.rows[m_current][size_t(column)]; }
    QString error() const override { return QString(); }
    ExchangeFileKind kind() const override { return ExchangeFileKind::Jet; }

private:
    JetTable m_table;
    size_t m_next = 0;
    size_t m_current = 0;
};

} // namespace

// A linear scan that returns the first match, so of two names differing only in case, the earlier
// one wins.
int ExchangeRowSource::columnIndex(const QString &name) const
{
    const QStringList &names = columns();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

ExchangeFileKind exchangeFileKind(const QByteArray &head)
{
    // The length is given explicitly because the 16-byte signature ends in a zero byte.
    if (head.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return ExchangeFileKind::Sqlite;
    if (isJetSignature(head))
        return ExchangeFileKind::Jet;
    return ExchangeFileKind::Unknown;
}

std::unique_ptr<ExchangeRowSource> openExchangeSource(const QString &path, QString *error)
{
    // Every failure goes through here, so each reason names the file.
    auto failed = [&](const QString &reason) -> std::unique_ptr<ExchangeRowSource> {
        if (error)
            *error = fileReason(path, reason);
        return nullptr;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return failed(QStringLiteral("文件不存在"));
    if (!info.isFile())
        return failed(QStringLiteral("不是文件"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("无法读取文件 (%1)").arg(file.errorString()));
    // Refused here, before the signature check, so an empty file gets its own reason.
    if (file.size() == 0)
        return failed(QStringLiteral("文件是空的"));
    // 100 bytes cover both signatures: SQLite's first 16 bytes and Jet's bytes 4 to 18.
    const QByteArray head = file.read(100);
    file.close();

    QString reason;
    switch (exchangeFileKind(head)) {
    case ExchangeFileKind::Sqlite: {
        auto source = std::make_unique<SqliteRowSource>();
        if (!source->open(path, &reason))
            return failed(reason);
        return source;
    }
    case ExchangeFileKind::Jet: {
        // The whole Jet table is read here, so its errors show up now rather than during next().
        JetTable table;
        if (!readJetTable(path, kTable, table, &reason))
            return failed(reason);
        return std::make_unique<JetRowSource>(std::move(table));
    }
    case ExchangeFileKind::Unknown:
        break;
    }
    // Reached only for ExchangeFileKind::Unknown.
    return failed(QStringLiteral("不是数据库文件（既不是 SQLite 3 也不是 Jet 数据库）"));
}
