/*
 * Pauses for amount units. On the application's thread it runs a local event loop until a timer
 * quits it; on any other thread it sleeps.
 */
#include "check/pumped_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <thread>

bool PumpedWait(qint64 amount, int unit)
{
    static constexpr qint64 kMsPerUnit[] = {1, 1000, 60000, 3600000};
    // A unit outside 0 to 3 counts as milliseconds: amount 2 with unit 1 gives 2000 ms.
    const qint64 ms = amount * kMsPerUnit[unit >= 0 && unit <= 3 ? unit : 0];
    if (ms <= 0)
        return true;
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) {
        // The UI thread keeps handling its events (repaints, queued results) during the pause.
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(ms), &loop, &QEventLoop::quit);
        loop.exec();
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}
