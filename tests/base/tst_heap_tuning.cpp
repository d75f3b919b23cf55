// Catches a heap tuning that reserves nothing or leaves the reserve without the huge-page advice
// (the grid reload then pays for every 4 KiB page again).
#include "base/heap_tuning.h"

#include <QFile>
#include <QtTest>

class TestHeapTuning : public QObject
{
    Q_OBJECT
private slots:
    void reserveCarriesHugePageAdvice();
};

void TestHeapTuning::reserveCarriesHugePageAdvice()
{
#if defined(__SANITIZE_ADDRESS__)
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

QTEST_GUILESS_MAIN(TestHeapTuning)
#include "tst_heap_tuning.moc"
