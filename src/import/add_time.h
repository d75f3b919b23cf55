#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Where an import takes "now" from, as milliseconds since the epoch; the add time is its local
// date and time. Tests give a fixed clock. (Reading the time as a number is cheap; turning it
// into local time is not, so an import converts once per second, not once per line.)
using ImportClock = std::function<qint64()>;

// This machine's clock.
qint64 systemClock();

// The 添加时间 text: "2014年7月6日" followed by the time of day, shortened when its trailing parts
// are zero ("9时5分3秒", "9时5分", "9时", nothing at midnight).
QString FormatAddTime(const QDateTime &when);
