#include "store/source_cursor.h"

#include "store/db_connection.h"

#include <sqlite3.h>

SourceCursor::SourceCursor(DbConnection &connection)
    : m_db(connection.GetObject())
    , m_query(m_db.get(),
              "SELECT ID, 节目名称, 直播地址, 添加时间, 检测信息, 分组, 属性, 选项, 备注 FROM 电视直播源 ORDER BY ID")
{
    if (!m_query.isValid())
        m_error = m_query.errorText();
}

bool SourceCursor::next()
{
    if (m_done || !m_query.isValid())
        return false;
    const int rc = m_query.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            m_error = m_query.errorText();
        // Reset at once: the read of the store ends here, not when the cursor goes.
        m_query.reset();
        m_done = true;
        return false;
    }
    // The text is asked for before its length, so the length counts the UTF-8 form.
    sqlite3_stmt *stmt = m_query.handle();
    auto text = [stmt](int column) {
        const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QByteArrayView(bytes, sqlite3_column_bytes(stmt, column));
    };
    m_row.id = sqlite3_column_int64(stmt, 0);
    m_row.name = text(1);
    m_row.url = text(2);
    m_row.addTime = text(3);
    m_row.status = text(4);
    m_row.group = text(5);
    m_row.attributes = text(6);
    m_row.options = text(7);
    m_row.note = text(8);
    return true;
}
