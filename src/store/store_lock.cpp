#include "store/store_lock.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <limits>
#include <mutex>

namespace StoreLock {

namespace {

std::atomic<int> g_waitLimitMs{kDefaultWaitMs};

std::mutex g_reporterMutex;
Reporter g_reporter;

// Waits of several connections at once (a check's workers) are one wait to the user: a line is
// given once until nobody has waited for a while.
constexpr qint64 kQuietGapMs = 500;
std::atomic<qint64> g_lastWaitTickMs{std::numeric_limits<qint64>::min() / 2};
std::atomic<bool> g_announced{false};

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A connection that gave up and meets the lock still held at once gives up at once: writes queued
// behind one another (the window's writes at closing) wait one bound in all, not one each.
constexpr qint64 kGaveUpGraceMs = 1000;

struct Wait
{
    qint64 startedMs = 0;
    qint64 gaveUpMs = std::numeric_limits<qint64>::min() / 2;
};

void announce()
{
    // Called under the lock, so that a reporter taken away is never called afterwards.
    std::lock_guard lock(g_reporterMutex);
    if (g_reporter)
        g_reporter(waitingText(waitLimitMs()));
}

// SQLite calls this while the lock is held elsewhere: nonzero to try again, zero to give up.
int onBusy(void *context, int count)
{
    Wait &wait = *static_cast<Wait *>(context);
    const qint64 now = nowMs();
    if (count == 0) {
        if (now - wait.gaveUpMs < kGaveUpGraceMs) {
            wait.gaveUpMs = now;
            return 0;
        }
        wait.startedMs = now;
    }
    if (now - g_lastWaitTickMs.exchange(now) > kQuietGapMs)
        g_announced.store(false);
    const qint64 waited = now - wait.startedMs;
    const qint64 left = qint64(waitLimitMs()) - waited;
    if (left <= 0) {
        wait.gaveUpMs = now;
        return 0;
    }
    if (waited >= kAnnounceAfterMs && !g_announced.exchange(true))
        announce();
    // Short steps first, as a lock is mostly held for moments; never longer than the gap above.
    static constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50};
    const int step = kSteps[std::min<size_t>(size_t(count), std::size(kSteps) - 1)];
    sqlite3_sleep(int(std::min<qint64>(step, left)));
    return 1;
}

} // namespace

void setWaitLimitMs(int ms)
{
    g_waitLimitMs.store(std::max(0, ms));
}

int waitLimitMs()
{
    return g_waitLimitMs.load();
}

void setReporter(Reporter reporter)
{
    std::lock_guard lock(g_reporterMutex);
    g_reporter = std::move(reporter);
    // A new listener has heard nothing yet.
    g_announced.store(false);
}

namespace {

QString seconds(int ms)
{
    return QString::number(double(ms) / 1000.0, 'g', 6);
}

} // namespace

QString waitingText(int limitMs)
{
    return QStringLiteral("数据库正被其他程序使用，等待其完成（最多%1秒）...").arg(seconds(limitMs));
}

QString gaveUpText(int limitMs)
{
    return QStringLiteral("数据库被其他程序占用，操作未完成（最多等待%1秒）").arg(seconds(limitMs));
}

void *install(sqlite3 *db)
{
    auto *wait = new Wait;
    sqlite3_busy_handler(db, onBusy, wait);
    return wait;
}

void release(void *handle)
{
    delete static_cast<Wait *>(handle);
}

QString errorText(sqlite3 *db)
{
    if (db && sqlite3_errcode(db) == SQLITE_BUSY)
        return gaveUpText(waitLimitMs());
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

} // namespace StoreLock
