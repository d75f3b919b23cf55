// Catches a heap tuning that reserves nothing or leaves the reserve without the huge-page advice
// (the grid reload then pays for every 4 KiB page again), a cap on per-thread heaps that lets
// every thread open its own, and a hand-back of free heap room that gives nothing back.
#include "base/heap_tuning.h"

#include <QFile>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

[[maybe_unused]] qint64 residentKb() // unused where the tests below are skipped
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

class TestHeapTuning : public QObject
{
    Q_OBJECT
private slots:
    void reserveCarriesHugePageAdvice();
    void threadsShareAFewHeaps();
    void freeRoomGoesBackToTheSystem();
};

void TestHeapTuning::reserveCarriesHugePageAdvice()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizer's allocator does not use the heap that is tuned");
#elif !defined(__linux__) || !defined(__GLIBC__)
    QSKIP("glibc on Linux only");
#else
    constexpr qint64 kReserve = qint64(64) << 20;
    useHugePagesForHeap(size_t(kReserve));
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    QVERIFY(smaps.open(QIODevice::ReadOnly));
    qint64 advisedHeapKb = 0, currentKb = 0;
    bool inHeap = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QByteArray first = line.split(' ').first();
        if (first.contains('-')) { // a mapping's first line: its address range
            inHeap = line.endsWith("[heap]");
            const QList<QByteArray> range = first.split('-');
            currentKb = (range[1].toLongLong(nullptr, 16) - range[0].toLongLong(nullptr, 16)) / 1024;
        } else if (inHeap && line.startsWith("VmFlags:") && line.split(' ').contains("hg")) {
            advisedHeapKb += currentKb;
        }
    }
    QVERIFY2(advisedHeapKb >= kReserve / 1024 - 4096, qPrintable(QString::number(advisedHeapKb)));
#endif
}

// Twenty threads allocate at the same time; each would open a heap of its own without the cap.
void TestHeapTuning::threadsShareAFewHeaps()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizer's allocator has no glibc heaps");
#elif !defined(__linux__) || !defined(__GLIBC__)
    QSKIP("glibc on Linux only");
#else
    limitThreadHeaps();
    constexpr int kThreads = 20;
    std::latch allHoldBlocks(kThreads + 1);
    std::latch mayFree(1);
    std::vector<std::atomic<void *>> held(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            void *block = std::malloc(4096);
            std::memset(block, 1, 4096);
            held[size_t(i)].store(block); // a block nobody keeps could be left out by the compiler
            allHoldBlocks.count_down();
            mayFree.wait();
            std::free(block);
        });
    allHoldBlocks.arrive_and_wait();
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    QVERIFY(out);
    malloc_info(0, out);
    std::fclose(out);
    const int heaps = int(QByteArray(text, qsizetype(size)).count("<heap nr="));
    std::free(text);
    mayFree.count_down();
    for (std::thread &thread : threads)
        thread.join();
    QVERIFY2(heaps >= 1 && heaps <= 8, qPrintable(QString::number(heaps)));
#endif
}

// 64 MB of small blocks freed below one block still in use stay resident until handed back.
void TestHeapTuning::freeRoomGoesBackToTheSystem()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizer's allocator does not use the heap that is handed back");
#elif !defined(__linux__) || !defined(__GLIBC__)
    QSKIP("glibc on Linux only");
#else
    constexpr int kBlocks = 4096;
    constexpr size_t kBlockBytes = 16 * 1024; // below the mmap threshold: served from the heap
    std::vector<void *> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::malloc(kBlockBytes));
        std::memset(blocks.back(), 1, kBlockBytes);
    }
    // Keeps the freed room from being the heap's top (held where the compiler cannot drop it).
    std::atomic<void *> pin = std::malloc(kBlockBytes);
    std::memset(pin.load(), 1, kBlockBytes);
    for (void *block : blocks)
        std::free(block);
    const qint64 before = residentKb();
    returnFreeHeapToSystem();
    const qint64 after = residentKb();
    std::free(pin.load());
    QVERIFY2(before - after > 48 * 1024, qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(before).arg(after)));
#endif
}

QTEST_GUILESS_MAIN(TestHeapTuning)
#include "tst_heap_tuning.moc"
