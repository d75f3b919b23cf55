#pragma once

#include <QString>

// The texts and names of the exchange file (.LSX) both ways.
namespace ExchangeTexts {

inline const QString kExportStarted = QStringLiteral("正在导出节目源请耐心等待.....");
inline const QString kExportSucceeded = QStringLiteral("小枢匣格式 节目源导出成功！");
inline const QString kExportFailed = QStringLiteral("小枢匣格式 节目源导出失败！");
inline const QString kDialogFilter = QStringLiteral("导出|*.txt;*.tv");
inline const QString kOpenFailedPrefix =
    QStringLiteral("数据库连接失败 请重新打开软件重试！(数据库失败程序是无法使用的。) 错误信息:");
inline const QString kExtension = QStringLiteral(".LSX");

// "检测到 <n> 条数据正在载入中请耐心等待...."
QString loading(qint64 count);
// "数据载入完毕！ 共载入节目源:<n>条  耗时:<seconds>秒"
QString loaded(qint64 count, qint64 elapsedMs);
// The export's failure text with its reason.
QString exportFailed(const QString &reason);
// Shown when an import stored nothing; the store is as it was.
QString importFailed(const QString &reason);

// The chosen name with ".LSX" always appended, whatever it ends in.
inline QString exchangePath(const QString &chosenName)
{
    return chosenName + kExtension;
}

} // namespace ExchangeTexts
