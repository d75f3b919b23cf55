// Catches a wait for another connection's write lock that has no bound, that starts from an old
// wait's clock, that is told once per waiting connection instead of once, or that lets writes
// queued at closing wait one bound each.
#include "store/store_lock.h"
#include "store/store_writer.h"
#include "temp_store.h"

#include <QElapsedTimer>

#include <mutex>
#include <thread>

namespace {

// Restores the process-wide wait settings a test changed.
struct LockSettings
{
    explicit LockSettings(int limitMs) { StoreLock::setWaitLimitMs(limitMs); }
    ~LockSettings()
    {
        StoreLock::setWaitLimitMs(StoreLock::kDefaultWaitMs);
        StoreLock::setReporter({});
    }
};

bool setStatus(DbConnection &connection, const QString &status, QString *error = nullptr)
{
    if (connection.Execute(QStringLiteral("UPDATE 电视直播源 SET 检测信息 = ?"), {status}))
        return true;
    if (error)
        *error = connection.LastError();
    return false;
}

} // namespace

class TestStoreLock : public QObject
{
    Q_OBJECT
private slots:
    void successiveWaitsEachHaveTheirBound();
    void simultaneousWaitsToldOnce();
    void queuedWritesGiveUpTogether();
};

// Two waits of one connection, each shorter than the bound and together longer: both succeed.
void TestStoreLock::successiveWaitsEachHaveTheirBound()
{
    LockSettings settings(1500);
    TempStore store;
    store.add({{QStringLiteral("甲"), QStringLiteral("http://127.0.0.1/a"), QString()}});
    DbConnection waiter;
    QVERIFY(waiter.OpenJet(store.path));
    for (int round = 0; round < 2; ++round) {
        QVERIFY(store.connection.Execute(QStringLiteral("BEGIN IMMEDIATE")));
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            store.connection.Execute(QStringLiteral("COMMIT"));
        });
        QString error;
        const bool ok = setStatus(waiter, QStringLiteral("有效"), &error);
        release.join();
        QVERIFY2(ok, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(error)));
    }

    // Held past the bound: the write gives up in the program's words.
    QVERIFY(store.connection.Execute(QStringLiteral("BEGIN IMMEDIATE")));
    QString error;
    QVERIFY(!setStatus(waiter, QStringLiteral("失效"), &error));
    QCOMPARE(error, StoreLock::gaveUpText(1500));
    QVERIFY(store.connection.Execute(QStringLiteral("ROLLBACK")));
}

// Four workers meet the lock at once (a check's jobs): the user hears one line, and every write
// lands once the lock is free.
void TestStoreLock::simultaneousWaitsToldOnce()
{
    LockSettings settings(20000);
    std::mutex linesMutex;
    QStringList lines;
    StoreLock::setReporter([&](const QString &line) {
        std::lock_guard lock(linesMutex);
        lines << line;
    });
    TempStore store;
    const std::vector<qint64> ids = store.add({{QStringLiteral("甲"), QStringLiteral("a"), QString()},
                                               {QStringLiteral("乙"), QStringLiteral("b"), QString()},
                                               {QStringLiteral("丙"), QStringLiteral("c"), QString()},
                                               {QStringLiteral("丁"), QStringLiteral("d"), QString()}});
    QVERIFY(store.connection.Execute(QStringLiteral("BEGIN IMMEDIATE")));
    std::vector<std::thread> workers;
    std::atomic<int> stored{0};
    const QStringList urls{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    for (size_t i = 0; i < ids.size(); ++i) {
        workers.emplace_back([&, i] {
            DbConnection own;
            if (own.OpenJet(store.path)
                && SourceStore::updateStatus(own, ids[i], urls[qsizetype(i)], QStringLiteral("有效")))
                stored.fetch_add(1);
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(StoreLock::kAnnounceAfterMs + 1000));
    QVERIFY(store.connection.Execute(QStringLiteral("COMMIT")));
    for (std::thread &worker : workers)
        worker.join();

    QCOMPARE(stored.load(), 4);
    QCOMPARE(lines, QStringList{StoreLock::waitingText(20000)});
    auto valid = store.connection.Execute(QStringLiteral("SELECT count(*) FROM 电视直播源 WHERE 检测信息 = '有效'"));
    QVERIFY(valid && valid->MoveFirst());
    QCOMPARE(valid->GetFieldByIndex(0).toInt(), 4);
}

// The window closing lands its queued writes; with the lock held elsewhere all of them fail
// after one bound, not one bound each.
void TestStoreLock::queuedWritesGiveUpTogether()
{
    constexpr int kLimitMs = 600;
    constexpr int kWrites = 6;
    LockSettings settings(kLimitMs);
    TempStore store;
    store.add({{QStringLiteral("甲"), QStringLiteral("a"), QString()}});
    QVERIFY(store.connection.Execute(QStringLiteral("BEGIN IMMEDIATE")));

    std::mutex errorsMutex;
    QStringList errors;
    StoreWriter writer;
    QVERIFY(writer.start(store.path));
    for (int i = 0; i < kWrites; ++i) {
        writer.queue([&](DbConnection &connection, QString *error) {
            const bool ok = setStatus(connection, QStringLiteral("有效"), error);
            std::lock_guard lock(errorsMutex);
            errors << (ok ? QStringLiteral("stored") : *error);
            return ok;
        });
    }
    QElapsedTimer clock;
    clock.start();
    writer.finish();
    const qint64 elapsed = clock.elapsed();
    QVERIFY(store.connection.Execute(QStringLiteral("ROLLBACK")));

    QCOMPARE(errors, QStringList(kWrites, StoreLock::gaveUpText(kLimitMs)));
    // One bound each would be kWrites * kLimitMs.
    QVERIFY2(elapsed < 3 * kLimitMs, qPrintable(QString::number(elapsed)));
}

QTEST_GUILESS_MAIN(TestStoreLock)
#include "tst_store_lock.moc"
