#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Where an import takes "now" from; tests give a fixed clock.
using ImportClock = std::function<QDateTime()>;

// The local date and time of this machine.
QDateTime systemClock();

// The 添加时间 text: "2014年7月6日" followed by the time of day, shortened when its trailing parts
// are zero ("9时5分3秒", "9时5分", "9时", nothing at midnight).
QString FormatAddTime(const QDateTime &when);
