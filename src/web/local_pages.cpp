/*
 * Builds the small local HTML pages: a side panel of status counts and a placeholder page for the
 * web window. countStatuses walks the rows once and puts each one into exactly one bucket.
 * sidePanel lays those buckets out as coloured table rows with a shared style sheet.
 */
#include "web/local_pages.h"

#include "store/check_status.h"

namespace LocalPages {

namespace {

const QString kStyle =
    QStringLiteral("<style>body{margin:0;padding:10px;font-family:sans-serif;font-size:13px;color:#fff;"
                   "background:#1b2d4f}h1{font-size:15px;margin:0 0 10px}table{width:100%;border-collapse:collapse}"
                   "td{padding:5px 4px;border-bottom:1px solid #35507f}td.n{text-align:right;font-weight:bold}"
                   "p{color:#c8d3e8;line-height:1.5}</style>");

QString row(const QString &id, const QString &caption, qint64 count, const QString &colour)
{
    // The multi-argument arg fills all placeholders in one pass, so a caption containing % markers
    // is not substituted again.
    return QStringLiteral("<tr><td style=\"color:%1\">%2</td><td class=\"n\" id=\"%3\">%4</td></tr>")
        .arg(colour, caption, id, QString::number(count));
}

} // namespace

StatusCounts countStatuses(const std::vector<SourceRow> &rows)
{
    StatusCounts counts;
    for (const SourceRow &r : rows) {
        const QString &status = r.record.status;
        ++counts.total;
        // The tests run in order, so isValid is asked only after the failed and timed-out texts
        // are ruled out. Empty, in-progress and unrecognised statuses all count as unchecked, so
        // the four buckets add up to total.
        if (status.isEmpty() || status == CheckStatus::kChecking)
            ++counts.unchecked;
        else if (status == CheckStatus::kFailed)
            ++counts.failed;
        else if (status == CheckStatus::kTimedOut)
            ++counts.timedOut;
        else if (CheckStatus::isValid(status))
            ++counts.valid;
        else
            ++counts.unchecked;
    }
    return counts;
}

QString sidePanel(const StatusCounts &counts)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">") + kStyle
           + QStringLiteral("</head><body><h1>节目源统计</h1><table>")
           + row(QStringLiteral("total"), QStringLiteral("全部"), counts.total, QStringLiteral("#fff"))
           + row(QStringLiteral("valid"), QStringLiteral("有效"), counts.valid, QStringLiteral("#7cfc7c"))
           + row(QStringLiteral("failed"), QStringLiteral("失效"), counts.failed, QStringLiteral("#ff7070"))
           + row(QStringLiteral("timedout"), QStringLiteral("超时"), counts.timedOut, QStringLiteral("#ffd060"))
           + row(QStringLiteral("unchecked"), QStringLiteral("未检测"), counts.unchecked, QStringLiteral("#c8d3e8"))
           + QStringLiteral("</table><p>导入或检测之后自动更新。</p></body></html>");
}

QString webWindowPage(int page)
{
    // Page 2 gets one title; any other number gets the other.
    const QString title = page == 2 ? QStringLiteral("DJ播放器") : QStringLiteral("电视直播");
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title
           + QStringLiteral("</title>") + kStyle + QStringLiteral("</head><body><h1>") + title
           + QStringLiteral("</h1><p>本程序构建时未设置此页面的地址。</p></body></html>");
}

} // namespace LocalPages
