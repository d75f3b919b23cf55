#pragma once

#include <QtGlobal>

// The wait used for every pause of the check runs. unit: 0 milliseconds, 1 seconds, 2 minutes,
// 3 hours. On the application's main thread the event loop keeps running while it waits; on any
// other thread it sleeps. Always returns true.
bool PumpedWait(qint64 amount, int unit = 0);
