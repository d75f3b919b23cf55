#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class DbConnection;
class SqliteStatement;

// The program's record-set wrapper: a static cursor over the rows of a table or a query, with
// pending new and edited records written by AddNew/Update. Errors are values kept in
// lastErrorText. A run of AddNew calls ended by one Update is one transaction.
class DbRecordset
{
public:
    struct Data;

    // A field given by index or by name (for the field-information operations).
    struct FieldRef
    {
        std::optional<int> index;
        QString name;
    };

    DbRecordset();
    ~DbRecordset();
    DbRecordset(const DbRecordset &) = delete;
    DbRecordset &operator=(const DbRecordset &) = delete;

    bool HasObject() const { return true; }
    QString LastError() const { return lastErrorText; }
    std::shared_ptr<Data> GetObject() const { return m_data; }
    void Attach(std::shared_ptr<Data> data);

    // source is a table name (isStatement false) or a whole statement. A statement that returns
    // no rows runs and leaves the set closed, so the result is false for it.
    bool Open(const QString &source, DbConnection &connection, bool isStatement);
    bool OpenSorted(const QString &table, const QString &sort, DbConnection &connection);
    bool OpenFiltered(const QString &table, const QString &filter, DbConnection &connection);
    void Close();

    bool AddNew();
    bool Update();
    bool Delete(int option = 1);
    bool SetFieldByIndex(int index, const QVariant &value);
    bool SetFieldByName(const QString &name, const QVariant &value);
    QVariant GetFieldByIndex(int index);
    QVariant GetFieldByName(const QString &name);

    bool MoveFirst();
    bool MoveLast();
    bool MoveNext();
    bool MovePrevious();
    bool Move(int count, int start = 1);

    int GetPageCount();
    int GetPageSize() const;
    bool SetPageSize(int size);
    int GetAbsolutePage();
    bool SetAbsolutePage(int page);

    QString GetFieldName(int index);
    int GetFieldAttributes(const FieldRef &field);
    int GetFieldDefinedSize(const FieldRef &field);
    int GetFieldAttributes2(const FieldRef &field);
    int GetFieldType(const FieldRef &field);
    bool IsFieldEmpty(const FieldRef &field);

    bool Find(const QString &criteria, bool backward = false);
    bool FindNext();
    bool SetFilter(const QString &filter);

    bool IsOpen() const;
    int GetEditMode() const;
    int GetRecordCount();
    int GetFieldCount() const;
    bool IsBOF();
    bool IsEOF();
    bool SaveAsXml(const QString &path);
    bool SaveAsAdtg(const QString &path);

    QString lastErrorText;
    QString findCriteria;
    bool findBackward = false;

    // Used by DbConnection::Execute: takes every row of a prepared query.
    bool loadFrom(SqliteStatement &statement);

private:
    bool setError(const QString &text);
    bool clearError();
    bool openQuery(const QString &sql, DbConnection &connection, const QString &table);
    bool ensureLoaded();
    std::optional<int> resolveField(const FieldRef &field);
    int fieldIndexByName(const QString &name) const;
    bool storePending();
    bool insertPending();
    bool updatePending();
    void finishOwnTransaction(bool commit);
    bool hasCurrent() const;
    bool moveTo(qsizetype position);
    bool findFrom(qsizetype start, const QString &criteria, bool backward);

    std::shared_ptr<Data> m_data;
};
