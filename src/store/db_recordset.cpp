/*
 * Gives a cursor over query rows held in memory. openQuery prepares the statement; ensureLoaded
 * reads every row on first use, together with each row's rowid when the rows come from one table.
 * Navigation moves pos through view, a list of row indexes that the filter lets through. Field
 * writes collect in pending and are stored by Update or by the next move. A run of AddNew calls
 * shares one transaction, and the record set may have begun it itself. All of this state lives in
 * a Data object held by shared_ptr, so record sets that share it through Attach also share the
 * cursor.
 */
#include "store/db_recordset.h"

#include "store/db_connection.h"
#include "store/record_criteria.h"
#include "store/sqlite_statement.h"
#include "store/store_errors.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <sqlite3.h>

namespace {

const QString kNoCurrentRecord =
    QStringLiteral("BOF 或 EOF 中有一个为真，或者当前记录已被删除，所需的操作要求一个当前的记录。");
const QString kClosed = QStringLiteral("对象关闭时，不允许操作。");

int indexOfName(const QStringList &names, const QString &name)
{
    // The first name that matches without regard to case wins, and -1 means no match.
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Field types and sizes in the numbering that record-set callers know (3 integer, 5 double,
// 7 date, 202 text, 203 long text, 205 binary).
int fieldTypeOf(const QString &declared)
{
    const QString t = declared.toUpper();
    // The order of the tests decides mixed names. Example: "BIGINT" gives 3, "DATETIME" gives 7,
    // "VARCHAR(50)" gives 202, an empty type gives 202, and "TEXT" gives 203.
    if (t.contains(u"INT"))
        return 3;
    if (t.contains(u"REAL") || t.contains(u"DOUB") || t.contains(u"FLOA"))
        return 5;
    if (t.contains(u"DATE") || t.contains(u"TIME"))
        return 7;
    if (t.contains(u"BLOB"))
        return 205;
    if (t.contains(u'('))
        return 202;
    if (t.isEmpty())
        return 202;
    return 203;
}

int definedSizeOf(const QString &declared)
{
    static const QRegularExpression size(QStringLiteral(R"(\((\d+)\))"));
    const QRegularExpressionMatch m = size.match(declared);
    // An explicit size in parentheses wins. Example: "VARCHAR(50)" gives 50; otherwise the size
    // follows the field type, so "INTEGER" gives 4.
    if (m.hasMatch())
        return m.captured(1).toInt();
    switch (fieldTypeOf(declared)) {
    case 3:
        return 4;
    case 5:
    case 7:
        return 8;
    case 202:
        return 255;
    default:
        return 536870910;
    }
}

} // namespace

struct DbRecordset::Data
{
    std::shared_ptr<sqlite3> db;
    QString table; // set when the rows come from one table and can be written
    bool open = false;
    std::unique_ptr<SqliteStatement> query; // read on first use of the rows
    bool loaded = false;
    bool hasRowid = false;
    QStringList names;
    QStringList declaredTypes;
    std::vector<std::vector<QVariant>> rows;
    // rowids runs parallel to rows and is filled only for table opens; 0 stands in each slot when
    // no rowid was selected.
    std::vector<qint64> rowids;
    std::vector<int> view; // the rows that the filter lets through, in order
    qsizetype pos = 0;     // -1 before the first, view.size() after the last
    int editMode = 0;      // 0 none, 1 editing the current record, 2 adding a new one
    // pending and pendingSet are indexed like names; pendingSet marks which fields a write has
    // touched.
    std::vector<QVariant> pending;
    std::vector<bool> pendingSet;
    // ownTransaction is true only when AddNew began the transaction, so only then do Update or
    // Close end it.
    bool ownTransaction = false;
    int pageSize = 10;
    std::optional<RecordCriteria> filter;
    std::vector<bool> insertMask; // the fields the cached INSERT names
    std::unique_ptr<SqliteStatement> insertStatement;
    bool addFailed = false; // field writes after a failed AddNew must not edit the current record

    void rebuildView()
    {
        view.clear();
        view.reserve(rows.size());
        for (int i = 0; i < int(rows.size()); ++i) {
            if (!filter || filter->matches([&](const QString &field) {
                    const int c = indexOfName(names, field);
                    // A field name the filter uses but the rows lack reads as a null QVariant.
                    return c < 0 ? QVariant() : rows[i][c];
                }))
                view.push_back(i);
        }
    }
};

DbRecordset::DbRecordset()
    : m_data(std::make_shared<Data>())
{
}

DbRecordset::~DbRecordset()
{
    if (IsOpen())
        Close();
}

bool DbRecordset::setError(const QString &text)
{
    lastErrorText = text;
    return false;
}

bool DbRecordset::clearError()
{
    lastErrorText.clear();
    return true;
}

void DbRecordset::Attach(std::shared_ptr<Data> data)
{
    if (IsOpen())
        Close();
    // Passing null gives a fresh closed state. Sharing another set's Data means both sets move the
    // same cursor.
    m_data = data ? std::move(data) : std::make_shared<Data>();
    lastErrorText.clear();
}

bool DbRecordset::IsOpen() const
{
    return m_data->open;
}

// Used for statement results run through DbConnection::Execute. No rowid or table is kept, so the
// set can be read but not written.
bool DbRecordset::loadFrom(SqliteStatement &statement)
{
    Data &d = *m_data;
    d.names.clear();
    d.declaredTypes.clear();
    for (int c = 0; c < statement.columnCount(); ++c) {
        d.names << statement.columnName(c);
        d.declaredTypes << statement.columnDeclaredType(c);
    }
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) {
        std::vector<QVariant> row(d.names.size());
        for (int c = 0; c < d.names.size(); ++c)
            row[c] = statement.value(c);
        d.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        return false;
    d.loaded = true;
    d.open = true;
    d.rebuildView();
    d.pos = 0;
    return true;
}

bool DbRecordset::openQuery(const QString &sql, DbConnection &connection, const QString &table)
{
    if (IsOpen())
        Close();
    *m_data = Data();
    Data &d = *m_data;
    if (!connection.IsOpen())
        return setError(QStringLiteral("连接未打开"));
    d.db = connection.GetObject();
    auto statement = std::make_unique<SqliteStatement>(d.db.get(), sql);
    if (!statement->isValid())
        return setError(statement->errorText());
    if (statement->columnCount() == 0) {
        // A statement without rows (DELETE, UPDATE, ...) runs now and leaves the set closed.
        const int rc = statement->step();
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            return setError(statement->errorText());
        // A statement with no rows still returns false even when it ran, which leaves the set
        // closed.
        return false;
    }
    d.table = table;
    d.hasRowid = !table.isEmpty();
    // Table opens select rowid as column 0, so that column is left out of names and read
    // separately.
    const int first = d.hasRowid ? 1 : 0;
    for (int c = first; c < statement->columnCount(); ++c) {
        d.names << statement->columnName(c);
        d.declaredTypes << statement->columnDeclaredType(c);
    }
    // No row is stepped yet; the rows are read on first use by ensureLoaded.
    d.query = std::move(statement);
    d.open = true;
    d.pos = 0;
    return true;
}

bool DbRecordset::ensureLoaded()
{
    Data &d = *m_data;
    if (!d.open)
        return setError(kClosed);
    if (d.loaded)
        return true;
    const int first = d.hasRowid ? 1 : 0;
    int rc;
    // A step error is recorded in lastErrorText; the rows read so far are kept, and the set still
    // counts as loaded.
    while ((rc = d.query->step()) == SQLITE_ROW) {
        std::vector<QVariant> row(d.names.size());
        for (int c = 0; c < d.names.size(); ++c)
            row[c] = d.query->value(c + first);
        d.rows.push_back(std::move(row));
        d.rowids.push_back(d.hasRowid ? d.query->int64(0) : 0);
    }
    if (rc != SQLITE_DONE)
        setError(d.query->errorText());
    // The statement is finished once read, and later reads come only from memory.
    d.query.reset();
    d.loaded = true;
    d.rebuildView();
    d.pos = 0;
    return true;
}

bool DbRecordset::Open(const QString &source, DbConnection &connection, bool isStatement)
{
    // Any provider error of the open is dropped; the result is whether the set is open.
    const QString saved = lastErrorText;
    if (isStatement)
        openQuery(source, connection, QString());
    else
        openQuery(QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(source), connection, source);
    lastErrorText = saved;
    return IsOpen();
}

bool DbRecordset::OpenSorted(const QString &table, const QString &sort, DbConnection &connection)
{
    if (table.isEmpty() || sort.isEmpty())
        return setError(QStringLiteral("表名或者排序条件为空"));
    // sort is appended as SQL text without quoting, so it must be a valid ORDER BY clause.
    if (!openQuery(QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(table) + QStringLiteral(" ORDER BY ")
                       + sort,
                   connection, table))
        return false;
    return clearError();
}

bool DbRecordset::OpenFiltered(const QString &table, const QString &filter, DbConnection &connection)
{
    if (table.isEmpty() || filter.isEmpty())
        return setError(QStringLiteral("表名或者过滤条件为空"));
    if (!openQuery(QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(table), connection, table))
        return false;
    // The filter is applied in memory by RecordCriteria after loading, not written into the SQL.
    return SetFilter(filter);
}

void DbRecordset::finishOwnTransaction(bool commit)
{
    Data &d = *m_data;
    if (!d.ownTransaction)
        return;
    d.ownTransaction = false;
    // The cached INSERT is dropped before the transaction ends, so the next run of additions
    // prepares it again.
    d.insertStatement.reset();
    d.insertMask.clear();
    sqlite3_exec(d.db.get(), commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
}

void DbRecordset::Close()
{
    Data &d = *m_data;
    if (!d.open)
        return;
    // editMode is cleared first, so finishOwnTransaction commits earlier additions and any unsaved
    // field writes are discarded.
    d.editMode = 0;
    finishOwnTransaction(true);
    *m_data = Data();
}

int DbRecordset::fieldIndexByName(const QString &name) const
{
    return indexOfName(m_data->names, name);
}

bool DbRecordset::hasCurrent() const
{
    const Data &d = *m_data;
    // The check requires loaded, so it is false until something has called ensureLoaded.
    return d.loaded && d.pos >= 0 && d.pos < qsizetype(d.view.size());
}

bool DbRecordset::AddNew()
{
    Data &d = *m_data;
    if (!d.open)
        return setError(kClosed);
    if (d.table.isEmpty())
        return setError(QStringLiteral("当前记录集不支持更新。这可能是提供程序的限制，也可能是选定锁定类型的限制。"));
    // addFailed is set before any check that can fail, and cleared only on success, so a failed
    // AddNew blocks later field writes.
    d.addFailed = true;
    // An edit or addition already in progress is stored first; if that fails, no new record is
    // started.
    if (d.editMode != 0 && !storePending())
        return false;
    // If a caller's BeginTrans already opened a transaction, the additions join it and this record
    // set does not commit them.
    if (sqlite3_get_autocommit(d.db.get())) {
        // One transaction for the whole run of additions, ended by Update or Close.
        const int rc = sqlite3_exec(d.db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return setError(StoreErrors::lastError(d.db.get()));
        d.ownTransaction = true;
    }
    d.addFailed = false;
    d.editMode = 2;
    d.pending.assign(d.names.size(), QVariant());
    d.pendingSet.assign(d.names.size(), false);
    return clearError();
}

bool DbRecordset::insertPending()
{
    Data &d = *m_data;
    // The prepared INSERT is reused while the same set of fields is written. Example: two
    // additions that both set name and url share one statement, and a third that also sets a date
    // prepares a new one.
    if (d.pendingSet != d.insertMask || !d.insertStatement) {
        QStringList columns;
        for (int c = 0; c < d.names.size(); ++c) {
            if (d.pendingSet[c])
                columns << quoteIdentifier(d.names[c]);
        }
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(d.table))
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(quoteIdentifier(d.table), columns.join(u','),
                                           QStringList(columns.size(), QStringLiteral("?")).join(u','));
        d.insertStatement = std::make_unique<SqliteStatement>(d.db.get(), sql);
        d.insertMask = d.pendingSet;
        if (!d.insertStatement->isValid()) {
            const QString error = d.insertStatement->errorText();
            d.insertStatement.reset();
            return setError(error);
        }
    }
    SqliteStatement &insert = *d.insertStatement;
    int parameter = 1;
    // Values are bound in column order, which matches the column list built above.
    for (int c = 0; c < d.names.size(); ++c) {
        if (d.pendingSet[c])
            insert.bind(parameter++, d.pending[c]);
    }
    const int rc = insert.step();
    // The error text is captured before reset, because resetting the statement is what makes it
    // reusable for the next addition.
    const QString error = insert.errorText();
    insert.reset();
    if (rc != SQLITE_DONE)
        return setError(error);
    if (d.loaded) {
        // Show the stored row (with its new ID) as the current record.
        const qint64 rowid = sqlite3_last_insert_rowid(d.db.get());
        SqliteStatement reread(d.db.get(),
                               QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoteIdentifier(d.table)));
        reread.bindInt64(1, rowid);
        std::vector<QVariant> row(d.names.size());
        if (reread.step() == SQLITE_ROW) {
            for (int c = 0; c < d.names.size(); ++c)
                row[c] = reread.value(c);
        }
        d.rows.push_back(std::move(row));
        d.rowids.push_back(rowid);
        // The new row joins the view even if the filter would reject it, and it becomes the
        // current record. If the reread finds nothing, the row is all nulls.
        d.view.push_back(int(d.rows.size()) - 1);
        d.pos = qsizetype(d.view.size()) - 1;
    }
    return clearError();
}

bool DbRecordset::updatePending()
{
    Data &d = *m_data;
    if (!hasCurrent())
        return setError(kNoCurrentRecord);
    // Only fields that were written appear in the SET list; with none, no SQL runs and the call
    // succeeds.
    const int row = d.view[d.pos];
    QStringList sets;
    QVariantList values;
    for (int c = 0; c < d.names.size(); ++c) {
        if (d.pendingSet[c]) {
            sets << quoteIdentifier(d.names[c]) + QStringLiteral(" = ?");
            values << d.pending[c];
        }
    }
    if (sets.isEmpty())
        return clearError();
    // The rowid is the last value bound, matching the final "?" in the WHERE clause.
    values << d.rowids[row];
    SqliteStatement update(d.db.get(), QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                           .arg(quoteIdentifier(d.table), sets.join(QStringLiteral(", "))));
    if (!update.isValid() || !update.bindAll(values) || update.step() != SQLITE_DONE)
        return setError(update.errorText());
    // The cached row changes only after the database accepted the UPDATE.
    for (int c = 0; c < d.names.size(); ++c) {
        if (d.pendingSet[c])
            d.rows[row][c] = d.pending[c];
    }
    return clearError();
}

bool DbRecordset::storePending()
{
    Data &d = *m_data;
    const int mode = d.editMode;
    // The mode is cleared before writing, so a failed write is not tried again on the next move.
    d.editMode = 0;
    if (mode == 2)
        return insertPending();
    if (mode == 1)
        return updatePending();
    return clearError();
}

bool DbRecordset::Update()
{
    Data &d = *m_data;
    if (!d.open)
        return setError(kClosed);
    const bool ok = storePending();
    // The record set's own transaction is committed even when this last write failed, so the
    // earlier additions of the run are kept.
    finishOwnTransaction(true);
    return ok;
}

bool DbRecordset::Delete(int option)
{
    // Option 0 counts as 1; any value outside 0 to 4 is rejected before anything else is checked.
    if (option == 0)
        option = 1;
    if (option < 0 || option > 4)
        return setError(QStringLiteral("删除选项值不在1-4之间"));
    Data &d = *m_data;
    if (!d.open)
        return setError(kClosed);
    if (!ensureLoaded())
        return false;
    if (d.table.isEmpty())
        return setError(QStringLiteral("当前记录集不支持更新。"));
    if (!hasCurrent())
        return setError(kNoCurrentRecord);
    const int row = d.view[d.pos];
    SqliteStatement del(d.db.get(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdentifier(d.table)));
    del.bindInt64(1, d.rowids[row]);
    if (del.step() != SQLITE_DONE)
        return setError(del.errorText());
    // Only the view entry is removed, while rows and rowids keep the row, so the other view
    // indexes stay valid. pos now names the next row, or the end if the deleted row was last.
    d.view.erase(d.view.begin() + d.pos);
    return clearError();
}

std::optional<int> DbRecordset::resolveField(const FieldRef &field)
{
    if (!field.index && field.name.isEmpty()) {
        setError(QStringLiteral("字段序号和字段名都为空"));
        return std::nullopt;
    }
    if (field.index && *field.index < 0) {
        setError(QStringLiteral("字段序号小于0"));
        return std::nullopt;
    }
    if (!m_data->open) {
        setError(QStringLiteral("找不到记录"));
        return std::nullopt;
    }
    // An index takes precedence over a name when both are given.
    const int index = field.index ? *field.index : fieldIndexByName(field.name);
    if (index < 0 || index >= m_data->names.size()) {
        setError(QStringLiteral("找不到字段"));
        return std::nullopt;
    }
    return index;
}

bool DbRecordset::SetFieldByIndex(int index, const QVariant &value)
{
    if (index < 0)
        return setError(QStringLiteral("记录序号小于零"));
    Data &d = *m_data;
    if (!d.open)
        return setError(QStringLiteral("找不到记录"));
    if (index >= d.names.size())
        return setError(QStringLiteral("找不到字段"));
    if (d.addFailed)
        return setError(QStringLiteral("没有新记录：上一次 AddNew 失败"));
    // The first write on a record starts an edit of the current row; later writes add to the same
    // pending set until it is stored.
    if (d.editMode == 0) {
        if (d.table.isEmpty())
            return setError(QStringLiteral("当前记录集不支持更新。"));
        if (!ensureLoaded())
            return false;
        if (!hasCurrent())
            return setError(kNoCurrentRecord);
        d.editMode = 1;
        d.pending.assign(d.names.size(), QVariant());
        d.pendingSet.assign(d.names.size(), false);
    }
    d.pending[index] = value;
    d.pendingSet[index] = true;
    return clearError();
}

bool DbRecordset::SetFieldByName(const QString &name, const QVariant &value)
{
    if (name.isEmpty())
        return setError(QStringLiteral("字段名为空"));
    if (!m_data->open)
        return setError(QStringLiteral("找不到记录"));
    const int index = fieldIndexByName(name);
    if (index < 0)
        return setError(QStringLiteral("找不到字段"));
    return SetFieldByIndex(index, value);
}

QVariant DbRecordset::GetFieldByIndex(int index)
{
    if (index < 0) {
        setError(QStringLiteral("记录序号小于零"));
        return {};
    }
    Data &d = *m_data;
    if (!d.open) {
        setError(QStringLiteral("找不到记录"));
        return {};
    }
    if (index >= d.names.size()) {
        setError(QStringLiteral("找不到字段"));
        return {};
    }
    // A written but unsaved value is returned before the stored one, so a read sees the caller's
    // own edit.
    if (d.editMode != 0 && d.pendingSet[index]) {
        clearError();
        return d.pending[index];
    }
    // While a new record is being added, a field not yet set reads as an invalid QVariant rather
    // than the current row's value.
    if (d.editMode == 2) {
        clearError();
        return {};
    }
    if (!ensureLoaded())
        return {};
    if (!hasCurrent()) {
        setError(kNoCurrentRecord);
        return {};
    }
    clearError();
    return d.rows[d.view[d.pos]][index];
}

QVariant DbRecordset::GetFieldByName(const QString &name)
{
    if (name.isEmpty()) {
        setError(QStringLiteral("字段名为空"));
        return {};
    }
    if (!m_data->open) {
        setError(QStringLiteral("找不到记录"));
        return {};
    }
    const int index = fieldIndexByName(name);
    if (index < 0) {
        setError(QStringLiteral("找不到字段"));
        return {};
    }
    return GetFieldByIndex(index);
}

bool DbRecordset::moveTo(qsizetype position)
{
    Data &d = *m_data;
    // Pending writes are stored before the cursor moves; if storing fails, the position does not
    // change.
    if (d.editMode != 0 && !storePending())
        return false;
    d.addFailed = false;
    d.pos = position;
    return clearError();
}

bool DbRecordset::MoveFirst()
{
    if (!ensureLoaded())
        return false;
    return moveTo(0);
}

bool DbRecordset::MoveLast()
{
    if (!ensureLoaded())
        return false;
    if (m_data->view.empty())
        return setError(kNoCurrentRecord);
    return moveTo(qsizetype(m_data->view.size()) - 1);
}

bool DbRecordset::MoveNext()
{
    if (!ensureLoaded())
        return false;
    // From the last row, MoveNext reaches the end position (pos equals the view size); only a move
    // from the end fails.
    if (m_data->pos >= qsizetype(m_data->view.size()))
        return setError(kNoCurrentRecord);
    return moveTo(m_data->pos + 1);
}

bool DbRecordset::MovePrevious()
{
    if (!ensureLoaded())
        return false;
    if (m_data->pos < 0)
        return setError(kNoCurrentRecord);
    return moveTo(m_data->pos - 1);
}

bool DbRecordset::Move(int count, int start)
{
    if (start < 0 || start > 2)
        return setError(QStringLiteral("移动方式值不在0-2之间"));
    if (!ensureLoaded())
        return false;
    const qsizetype size = qsizetype(m_data->view.size());
    // start 0 counts from the current row, 1 from the first, and 2 from the last.
    const qsizetype base = start == 0 ? m_data->pos : (start == 1 ? 0 : size - 1);
    const qsizetype target = base + count;
    // The end positions -1 and size are valid targets. Example: with 5 rows, start 2 and count 1
    // reach 5, the end position; count 2 gives 6, which is rejected.
    if (target < -1 || target > size)
        return setError(kNoCurrentRecord);
    return moveTo(target);
}

int DbRecordset::GetRecordCount()
{
    if (!m_data->open)
        return -1;
    if (!ensureLoaded())
        return -1;
    // The count is of filtered rows only, and it forces the whole result to be loaded.
    return int(m_data->view.size());
}

int DbRecordset::GetFieldCount() const
{
    return m_data->open ? int(m_data->names.size()) : 0;
}

bool DbRecordset::IsBOF()
{
    if (!ensureLoaded())
        return true;
    // An empty view counts as both before the first row and after the last.
    return m_data->pos < 0 || m_data->view.empty();
}

bool DbRecordset::IsEOF()
{
    if (!ensureLoaded())
        return true;
    return m_data->pos >= qsizetype(m_data->view.size());
}

int DbRecordset::GetEditMode() const
{
    return m_data->editMode;
}

int DbRecordset::GetPageSize() const
{
    return m_data->pageSize;
}

bool DbRecordset::SetPageSize(int size)
{
    if (size < 0)
        return setError(QStringLiteral("每页的记录数小于0"));
    m_data->pageSize = size == 0 ? 10 : size;
    return clearError();
}

int DbRecordset::GetPageCount()
{
    const int count = GetRecordCount();
    if (count < 0)
        return -1;
    // Rounds up. Example: 23 rows with a page size of 10 give 3 pages; 0 rows give 0 pages.
    return (count + m_data->pageSize - 1) / m_data->pageSize;
}

int DbRecordset::GetAbsolutePage()
{
    if (!ensureLoaded())
        return -1;
    if (m_data->pos < 0)
        return -2;
    if (m_data->pos >= qsizetype(m_data->view.size()))
        return -3;
    // Example: pos 15 with a page size of 10 is page 2. -2 means before the first row and -3 means
    // past the last.
    return int(m_data->pos / m_data->pageSize) + 1;
}

bool DbRecordset::SetAbsolutePage(int page)
{
    if (!ensureLoaded())
        return false;
    if (page < 1 || page > GetPageCount())
        return setError(QStringLiteral("参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。"));
    // Example: page 3 with a page size of 10 moves to pos 20, the first row of that page.
    return moveTo(qsizetype(page - 1) * m_data->pageSize);
}

QString DbRecordset::GetFieldName(int index)
{
    if (index < 0) {
        setError(QStringLiteral("字段序号小于0"));
        return {};
    }
    const auto field = resolveField({index, {}});
    if (!field)
        return {};
    clearError();
    return m_data->names[*field];
}

int DbRecordset::GetFieldType(const FieldRef &field)
{
    const auto index = resolveField(field);
    if (!index)
        return 0;
    clearError();
    return fieldTypeOf(m_data->declaredTypes[*index]);
}

int DbRecordset::GetFieldDefinedSize(const FieldRef &field)
{
    const auto index = resolveField(field);
    if (!index)
        return 0;
    clearError();
    return definedSizeOf(m_data->declaredTypes[*index]);
}

int DbRecordset::GetFieldAttributes(const FieldRef &field)
{
    const auto index = resolveField(field);
    if (!index)
        return 0;
    clearError();
    // updatable (0x4), nullable (0x20, 0x40); fixed length for numbers (0x10), long for memo (0x80)
    const int type = fieldTypeOf(m_data->declaredTypes[*index]);
    int attributes = 0x4 | 0x20 | 0x40;
    if (type == 3 || type == 5 || type == 7)
        attributes |= 0x10;
    if (type == 203 || type == 205)
        attributes |= 0x80;
    return attributes;
}

int DbRecordset::GetFieldAttributes2(const FieldRef &field)
{
    return GetFieldAttributes(field);
}

bool DbRecordset::IsFieldEmpty(const FieldRef &field)
{
    const auto index = resolveField(field);
    if (!index)
        return true;
    const QVariant value = GetFieldByIndex(*index);
    // A field that cannot be resolved also counts as empty, and lastErrorText then says why.
    return !value.isValid() || value.isNull();
}

bool DbRecordset::findFrom(qsizetype start, const QString &criteria, bool backward)
{
    Data &d = *m_data;
    const auto parsed = RecordCriteria::parse(criteria);
    if (!parsed)
        return setError(QStringLiteral("参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。"));
    const qsizetype size = qsizetype(d.view.size());
    const qsizetype step = backward ? -1 : 1;
    // The row at start is tested first, so a match there keeps the cursor in place.
    for (qsizetype p = start; p >= 0 && p < size; p += step) {
        const auto &row = d.rows[d.view[p]];
        const bool hit = parsed->matches([&](const QString &field) {
            const int c = fieldIndexByName(field);
            return c < 0 ? QVariant() : row[c];
        });
        if (hit) {
            d.pos = p;
            return clearError();
        }
    }
    // A miss is still a success: the cursor lands before the first row when searching backward, or
    // after the last when searching forward.
    d.pos = backward ? -1 : size;
    return clearError();
}

bool DbRecordset::Find(const QString &criteria, bool backward)
{
    findBackward = backward;
    // The criteria are cleared first and stored only after a successful search, so a failed Find
    // disables FindNext.
    findCriteria.clear();
    if (!ensureLoaded())
        return false;
    // The start is clamped into the view. With an empty view this gives 0, the loop tests nothing,
    // and the cursor goes to the end.
    const qsizetype start = qBound<qsizetype>(0, m_data->pos, qsizetype(m_data->view.size()) - 1);
    if (!findFrom(start, criteria, backward))
        return false;
    findCriteria = criteria;
    return true;
}

bool DbRecordset::FindNext()
{
    if (findCriteria.isEmpty())
        return false;
    // Stepping off the current row first keeps FindNext from finding the same row again; from the
    // end position the step fails and the search stops.
    const bool moved = findBackward ? MovePrevious() : MoveNext();
    if (!moved)
        return false;
    const QString criteria = findCriteria;
    if (!ensureLoaded())
        return false;
    if (!findFrom(m_data->pos, criteria, findBackward))
        return false;
    findCriteria = criteria;
    return true;
}

bool DbRecordset::SetFilter(const QString &filter)
{
    if (!ensureLoaded())
        return false;
    Data &d = *m_data;
    // A blank filter shows every row again; either way the cursor returns to the first row.
    if (filter.trimmed().isEmpty()) {
        d.filter.reset();
    } else {
        auto parsed = RecordCriteria::parse(filter);
        if (!parsed)
            return setError(QStringLiteral("参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。"));
        d.filter = std::move(parsed);
    }
    d.rebuildView();
    d.pos = 0;
    return clearError();
}

bool DbRecordset::SaveAsXml(const QString &path)
{
    if (!ensureLoaded())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return setError(file.errorString());
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("rowset"));
    // Only rows that pass the filter are written, in view order; a null field is left out of its
    // row element.
    for (const int row : m_data->view) {
        xml.writeStartElement(QStringLiteral("row"));
        for (int c = 0; c < m_data->names.size(); ++c) {
            const QVariant &value = m_data->rows[row][c];
            if (!value.isNull())
                xml.writeAttribute(m_data->names[c], value.toString());
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError())
        return setError(file.errorString());
    return clearError();
}

bool DbRecordset::SaveAsAdtg(const QString &path)
{
    Q_UNUSED(path);
    // This always fails and writes no file.
    return setError(QStringLiteral("不支持 ADTG 格式：本程序只能把记录集保存为 XML"));
}
