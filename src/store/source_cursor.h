#pragma once

#include "store/sqlite_statement.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

class DbConnection;
struct sqlite3;

// One record of 电视直播源 as the store holds it: the texts are the stored UTF-8 bytes, valid only
// until the cursor moves on.
struct StoredSourceView
{
    qint64 id = 0;
    QByteArrayView name;
    QByteArrayView url;
    QByteArrayView addTime;
    QByteArrayView status;
    QByteArrayView group;
    QByteArrayView attributes;
    QByteArrayView options;
    QByteArrayView note;
};

// Walks every record in ID order through one statement, handing out the stored bytes without
// decoding or copying them: for writers that stream a whole store out, where readAll would hold
// every record in memory first.
class SourceCursor
{
public:
    explicit SourceCursor(DbConnection &connection);
    SourceCursor(const SourceCursor &) = delete;
    SourceCursor &operator=(const SourceCursor &) = delete;

    // Moves to the next record; false at the end, or when the read failed (then failed() is true).
    bool next();
    const StoredSourceView &row() const { return m_row; }
    bool failed() const { return !m_error.isEmpty(); }
    QString errorText() const { return m_error; }

private:
    std::shared_ptr<sqlite3> m_db; // before the statement, which must go first
    SqliteStatement m_query;
    bool m_done = false;
    StoredSourceView m_row;
    QString m_error;
};
