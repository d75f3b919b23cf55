// Catches a run taking the wrong rows, a player event read the wrong way, or a status text off by a blank.
#include "check/check_rules.h"
#include "check/pumped_wait.h"

#include <QElapsedTimer>
#include <QtTest>

#include <thread>

// Table-driven checks of CheckRules' pure functions, plus a timing check of PumpedWait; nothing
// here opens a store or a connection.
class TestCheckRules : public QObject
{
    Q_OBJECT
private slots:
    void qualifies_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("taken");

        // Modes travel through the data table as ints and are cast back in qualifies().
        const int all = int(CheckMode::All), ticked = int(CheckMode::Ticked), byStatus = int(CheckMode::ByStatus),
                  unchecked = int(CheckMode::Unchecked);
        const QString valid = QStringLiteral("有效");
        QTest::newRow("all takes a failed row") << all << QString() << QStringLiteral("失效") << false << true;
        QTest::newRow("all takes a row under check")
            << all << QString() << QStringLiteral("检测中...") << false << true;
        QTest::newRow("ticked row") << ticked << QString() << QString() << true << true;
        // Under Ticked, an unticked row is skipped whatever its status.
        QTest::newRow("unticked row") << ticked << QString() << QStringLiteral("有效") << false << false;
        QTest::newRow("valid: plain") << byStatus << valid << QStringLiteral("有效") << false << true;
        // The table expects a status filter to match wherever the filter text appears in the
        // status, so delay and size suffixes do not stop a valid row.
        QTest::newRow("valid: with delay") << byStatus << valid << QStringLiteral("有效 1234MS") << false << true;
        QTest::newRow("valid: with size") << byStatus << valid << QStringLiteral("有效 宽:640 高:360") << false << true;
        QTest::newRow("valid: delay and no picture")
            << byStatus << valid << QStringLiteral("有效 850MS 宽:0 高:0") << false << true;
        QTest::newRow("valid: skips timed out") << byStatus << valid << QStringLiteral("超时") << false << false;
        QTest::newRow("valid: skips failed") << byStatus << valid << QStringLiteral("失效") << false << false;
        QTest::newRow("valid: skips empty") << byStatus << valid << QString() << false << false;
        QTest::newRow("valid: skips under check") << byStatus << valid << QStringLiteral("检测中...") << false << false;
        QTest::newRow("timed out") << byStatus << QStringLiteral("超时") << QStringLiteral("超时") << false << true;
        QTest::newRow("failed skips valid")
            << byStatus << QStringLiteral("失效") << QStringLiteral("有效") << false << false;
        // "ms" matches "有效 5MS": the comparison ignores letter case.
        QTest::newRow("letter case ignored")
            << byStatus << QStringLiteral("ms") << QStringLiteral("有效 5MS") << false << true;
        QTest::newRow("unchecked: empty") << unchecked << QString() << QString() << false << true;
        QTest::newRow("unchecked: skips under check")
            << unchecked << QString() << QStringLiteral("检测中...") << false << false;
        // Ticked here and still skipped: Unchecked looks only at the status.
        QTest::newRow("unchecked: skips timed out")
            << unchecked << QString() << QStringLiteral("超时") << true << false;
    }
    void qualifies()
    {
        QFETCH(int, mode);
        QFETCH(QString, filter);
        QFETCH(QString, status);
        QFETCH(bool, ticked);
        QFETCH(bool, taken);
        SourceRow row;
        row.record.status = status;
        row.ticked = ticked;
        QCOMPARE(CheckRules::qualifies(CheckMode(mode), row, filter), taken);
        // countQualifying over two copies of the row must give 2 or 0, so it agrees with
        // qualifies() row by row.
        QCOMPARE(CheckRules::countQualifying(CheckMode(mode), {row, row}, filter), taken ? 2 : 0);
    }

    void judgeEvent_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("stateNow");
        QTest::addColumn<int>("playerState");
        QTest::addColumn<int>("newPlayerState");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("failed");

        using namespace PlayerEvent;
        // Each row passes one event, the player's current state and the state recorded so far, and
        // expects the recorded state and the valid and failed flags that come back.
        QTest::newRow("buffering while opening counts for nothing") << kBuffering << 1 << 0 << 0 << false << false;
        QTest::newRow("buffering before playing, state buffering") << kBuffering << 2 << 0 << 0 << false << false;
        QTest::newRow("playing records the state") << kPlaying << 3 << 0 << 3 << false << false;
        // Valid needs a recorded state from an earlier playing event; the same buffering with 0
        // recorded, two rows up, counts for nothing.
        QTest::newRow("buffering after playing is valid") << kBuffering << 2 << 3 << 3 << true << false;
        QTest::newRow("time change after playing is not valid") << kTimeChanged << 3 << 3 << 3 << false << false;
        QTest::newRow("pausable change") << kPausableChanged << 1 << 0 << 0 << false << false;
        QTest::newRow("error state") << kEncounteredError << 7 << 0 << 0 << false << true;
        QTest::newRow("stopped state") << kStopped << 5 << 3 << 3 << false << true;
        QTest::newRow("ended after playing") << kEndReached << 6 << 3 << 3 << false << true;
        // A playing event copies the current state into the recorded one (6 here, 3 two rows up),
        // even when that state already counts as failed.
        QTest::newRow("playing event seen while already ended") << kPlaying << 6 << 0 << 6 << false << true;
        // One event can set both valid and failed.
        QTest::newRow("buffering after playing, now ended") << kBuffering << 6 << 3 << 3 << true << true;
    }
    void judgeEvent()
    {
        QFETCH(int, event);
        QFETCH(int, stateNow);
        QFETCH(int, playerState);
        QFETCH(int, newPlayerState);
        QFETCH(bool, valid);
        QFETCH(bool, failed);
        const CheckRules::EventJudgement judgement = CheckRules::judgeEvent(event, stateNow, playerState);
        QCOMPARE(judgement.playerState, newPlayerState);
        QCOMPARE(judgement.valid, valid);
        QCOMPARE(judgement.failed, failed);
    }

    // A local stream's events in the order libVLC sends them: only the buffering after playing counts.
    void eventSequenceOfALocalStream()
    {
        using namespace PlayerEvent;
        // Pairs of event and current player state; the recorded state is carried from one call to
        // the next, as a run would.
        const QList<std::pair<int, int>> events{{kBuffering, 1}, {kPausableChanged, 1}, {kBuffering, 1},
                                                {kPlaying, 3},   {kTimeChanged, 3},     {kBuffering, 3}};
        int playerState = 0;
        int validAt = -1;
        for (int i = 0; i < events.size(); ++i) {
            const auto judgement = CheckRules::judgeEvent(events[i].first, events[i].second, playerState);
            playerState = judgement.playerState;
            QVERIFY(!judgement.failed);
            if (judgement.valid && validAt < 0)
                validAt = i;
        }
        // Index 5 is the buffering after the playing event; the time change at index 4 does not
        // count.
        QCOMPARE(validAt, 5);
    }

    void texts()
    {
        // Two leading blanks, one blank after the ID, seven after the name; with an empty name the
        // separating blank and the seven run together into eight.
        QCOMPARE(CheckRules::runningText(5, QStringLiteral("CCTV-5 体育"), 1),
                 QStringLiteral("  正在检测ID:5 CCTV-5 体育       当前已检测:1条"));
        QCOMPARE(CheckRules::runningText(1, QString(), 0), QStringLiteral("  正在检测ID:1        当前已检测:0条"));
        QCOMPARE(CheckRules::finishedText(0), QStringLiteral("节目源检测完毕！  共检测:0条"));
        QCOMPARE(CheckRules::finishedText(1234), QStringLiteral("节目源检测完毕！  共检测:1234条"));
    }

    // On the main thread the wait keeps the event loop going; elsewhere it only sleeps.
    void pumpedWaitKeepsEventsFlowing()
    {
        bool delivered = false;
        // Queued, so the lambda runs only if the wait spins this thread's event loop.
        QMetaObject::invokeMethod(
            this, [&delivered] { delivered = true; }, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(PumpedWait(60));
        QVERIFY(delivered);
        // Allows one millisecond below the 60 ms asked for, for timer rounding.
        QVERIFY(clock.elapsed() >= 59);

        qint64 workerMs = 0;
        std::thread worker([&workerMs] {
            QElapsedTimer workerClock;
            workerClock.start();
            // On a worker thread the test checks only that the time still passes.
            PumpedWait(40, 0);
            workerMs = workerClock.elapsed();
        });
        // Joined before workerMs is read, so the worker's write is seen.
        worker.join();
        QVERIFY(workerMs >= 39);
    }
};

// A QCoreApplication is enough: the queued call and PumpedWait need an event loop, not widgets.
QTEST_GUILESS_MAIN(TestCheckRules)
#include "tst_check_rules.moc"
