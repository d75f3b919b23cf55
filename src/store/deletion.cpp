/*
 * Builds the fixed DELETE statements of the filtered removals and runs them on the connection,
 * checks the typed clear-all confirmation, collects the ticked grid rows and their record IDs, and
 * formats the status texts shown after a removal of chosen rows.
 */
#include "store/deletion.h"

#include "store/db_connection.h"

namespace Deletion {

QString statement(FilteredRemoval removal)
{
    switch (removal) {
    case FilteredRemoval::Failed:
        return QStringLiteral("DELETE FROM 电视直播源 WHERE 检测信息 = '失效'");
    case FilteredRemoval::TimedOut:
        return QStringLiteral("DELETE FROM 电视直播源 WHERE 检测信息 = '超时'");
    case FilteredRemoval::DuplicateUrls:
        // The duplicate removals keep, for each address or name, only the row with the largest ID
        // and delete every other copy.
        return QStringLiteral(
            "DELETE FROM 电视直播源 WHERE ID NOT IN (SELECT max(ID) FROM 电视直播源 GROUP BY 直播地址)");
    case FilteredRemoval::DuplicateNames:
        return QStringLiteral(
            "DELETE FROM 电视直播源 WHERE ID NOT IN (SELECT max(ID) FROM 电视直播源 GROUP BY 节目名称)");
    }
    return QString();
}

bool runStatement(DbConnection &connection, const QString &statement, QString *error)
{
    if (connection.Execute(statement))
        return true;
    if (error)
        *error = connection.LastError();
    return false;
}

bool isClearConfirmed(const std::optional<QString> &typed)
{
    // "ok", "Ok" and "OK" all pass; an empty optional fails before toUpper is reached.
    return typed && typed->toUpper() == QStringLiteral("OK");
}

std::vector<int> tickedRows(const std::vector<SourceRow> &rows)
{
    std::vector<int> ticked;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].ticked)
            ticked.push_back(int(r));
    }
    return ticked;
}

std::vector<qint64> idsOfRows(const std::vector<SourceRow> &rows, const std::vector<int> &rowList)
{
    std::vector<qint64> ids;
    ids.reserve(rowList.size());
    for (int r : rowList)
        ids.push_back(rows[size_t(r)].record.id);
    return ids;
}

QString tickedDoneText(int remaining, qint64 elapsedMs)
{
    // Elapsed milliseconds are shown as seconds with three decimals; 1234 ms gives "1.234".
    return QStringLiteral("选中节目源删除完成！ 当前剩余节目源数量:%1  耗时:%2秒")
        .arg(remaining)
        .arg(QString::number(double(elapsedMs) / 1000.0, 'f', 3));
}

QString failedText(const QString &error)
{
    return QStringLiteral("节目源删除失败！ 数据库错误:") + error;
}

} // namespace Deletion
