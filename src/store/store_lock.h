#pragma once

#include <QString>

#include <functional>

struct sqlite3;

// Waiting for another program (the window, shuxia-cli) that holds the store's write lock. Every
// connection waits at most waitLimitMs(); a wait that lasts is announced once, in one line, to
// whoever listens, and a wait that runs out fails with gaveUpText().
namespace StoreLock {

constexpr int kDefaultWaitMs = 60000;
// Shorter waits are everyday contention and not worth a line.
constexpr int kAnnounceAfterMs = 1000;

// Process-wide; applies to connections opened afterwards as well as to those open now.
void setWaitLimitMs(int ms);
int waitLimitMs();

// Hears the one line a lasting wait gives; called on the waiting thread (any thread). An empty
// function stops the announcements.
using Reporter = std::function<void(const QString &line)>;
void setReporter(Reporter reporter);

QString waitingText(int limitMs);
QString gaveUpText(int limitMs);

// Makes db wait for the lock as above. The returned handle owns the wait's bookkeeping and must
// outlive db: pass it to release() after the connection is closed.
void *install(sqlite3 *db);
void release(void *handle);

// The error of the last call on db, with a lock that could not be had in the program's words.
QString errorText(sqlite3 *db);

} // namespace StoreLock
