/*
 * Builds the status and failure texts of the exchange import and export by joining fixed texts
 * with a count, a number of seconds or a reason.
 */
#include "exchange/exchange_texts.h"

namespace ExchangeTexts {

QString loading(qint64 count)
{
    return QStringLiteral("检测到 ") + QString::number(count) + QStringLiteral(" 条数据正在载入中请耐心等待....");
}

QString loaded(qint64 count, qint64 elapsedMs)
{
    // Milliseconds are shown as seconds with decimals; for example, 1500 becomes 1.5.
    return QStringLiteral("数据载入完毕！ 共载入节目源:") + QString::number(count) + QStringLiteral("条  耗时:")
           + QString::number(double(elapsedMs) / 1000.0) + QStringLiteral("秒");
}

QString exportFailed(const QString &reason)
{
    return kExportFailed + QStringLiteral(" 错误信息:") + reason;
}

QString importFailed(const QString &reason)
{
    return QStringLiteral("小枢匣格式 节目源导入失败！ 未导入任何节目源 错误信息:") + reason;
}

} // namespace ExchangeTexts
