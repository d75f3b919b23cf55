#include "store/source_cursor.h"

#include "store/db_connection.h"

#include <sqlite3.h>

SourceCursor::SourceCursor(DbConnection &connection)
    : m_db(connection.GetObject())
{
    if (!m_db) {
        m_error = QStringLiteral("连接未打开");
        return;
    }
    const char *sql =
        "SELECT ID, 节目名称, 直播地址, 添加时间, 检测信息, 分组, 属性, 选项, 备注 FROM 电视直播源 ORDER BY ID";
    if (sqlite3_prepare_v2(m_db.get(), sql, -1, &m_stmt, nullptr) != SQLITE_OK || !m_stmt) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db.get()));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

SourceCursor::~SourceCursor()
{
    sqlite3_finalize(m_stmt);
}

bool SourceCursor::next()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db.get()));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return false;
    }
    // The text is asked for before its length, so the length counts the UTF-8 form.
    auto text = [this](int column) {
        const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QByteArrayView(bytes, sqlite3_column_bytes(m_stmt, column));
    };
    m_row.id = sqlite3_column_int64(m_stmt, 0);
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
