/*
 * Gives the clock in milliseconds since the epoch and formats a time as date text whose time part
 * stops after its last nonzero unit.
 */
#include "import/add_time.h"

qint64 systemClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString FormatAddTime(const QDateTime &when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    QString text = QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
    // 14:30:00 adds "14时30分", 09:00:00 adds "9时", and 00:00:00 adds nothing.
    if (time.second() != 0)
        text += QStringLiteral("%1时%2分%3秒").arg(time.hour()).arg(time.minute()).arg(time.second());
    else if (time.minute() != 0)
        text += QStringLiteral("%1时%2分").arg(time.hour()).arg(time.minute());
    else if (time.hour() != 0)
        text += QStringLiteral("%1时").arg(time.hour());
    return text;
}
