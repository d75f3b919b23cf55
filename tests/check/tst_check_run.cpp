// Catches a run that gives real streams the wrong verdict, takes the wrong rows, times out a
// source it is measuring, writes an outcome after a stop, differs when probes run in parallel, or
// keeps quiet about outcomes the store refused.
#include "check/check_run.h"
#include "check/stream_probe.h"
#include "check_harness.h"
#include "peers/stream_peers.h"

#include <QElapsedTimer>
#include <QtTest>

// Runs CheckRun end to end against the local peers with one StreamProbe engine, initialised once
// in initTestCase. Each test builds a fresh Harness, so store, settings, state and recordings
// never carry over from one test to the next.
class TestCheckRun : public QObject
{
    Q_OBJECT
    StreamPeers m_peers;
    // Shared by every Harness except the one in withoutEngineEveryRowFails.
    StreamProbe m_engine;

    // run is declared last, so it is destroyed first, before the store, settings, state, status
    // line and recorder it uses.
    struct Harness
    {
        TempStore store;
        Settings settings;
        CheckState state;
        StatusLine statusLine;
        RunRecorder recorder;
        std::unique_ptr<CheckRun> run;

        explicit Harness(StreamProbe &engine)
        {
            // Two-second waits with no delay or size suffix, so a valid row stores the bare valid
            // text.
            useShortWaits(settings);
            // Starts at 1, the value verdicts expects to find again once a run has ended.
            state.stopRequested = 1;
            run = std::make_unique<CheckRun>(engine, state, settings, &statusLine);
            // Direct connections run the recorder on the emitting thread, which is why RunRecorder
            // locks; queued ones would wait for this thread's event loop, which wait() does not
            // spin.
            connect(
                run.get(), &CheckRun::rowStatusChanged, run.get(),
                [this](qint64 id, const QString &text, quint32 colour) { recorder.rowStatus(id, text, colour); },
                Qt::DirectConnection);
            connect(
                &statusLine, &StatusLine::textChanged, run.get(),
                [this](const QString &text) { recorder.statusText(text); }, Qt::DirectConnection);
        }

        bool start(CheckMode mode, const QString &filter = QString(), int jobs = 1, std::vector<SourceRow> rows = {})
        {
            CheckRunRequest request;
            request.mode = mode;
            request.statusFilter = filter;
            // An empty rows argument means the store's current rows in grid order.
            request.rows = rows.empty() ? storeRows(store) : std::move(rows);
            request.storePath = store.path;
            request.jobs = jobs;
            // False when the run refuses to start, as secondRunWaitsForTheFirst shows.
            return run->StartCheckRun(std::move(request));
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(m_peers.start());
        QVERIFY(m_engine.InitEngine(EngineOptions{}));
    }

    // Every kind of local source, one after the other and four at a time: the same verdicts.
    void verdicts_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::newRow("one at a time") << 1;
        QTest::newRow("four at a time") << 4;
    }
    void verdicts()
    {
        QFETCH(int, jobs);
        Harness h(m_engine);
        const QString valid = QStringLiteral("有效"), failed = QStringLiteral("失效"),
                      timedOut = QStringLiteral("超时");
        // One source of each kind with the verdict expected: the refused port and the HTML page
        // fail, and the silent peer times out under the two-second check wait.
        const QList<std::pair<QString, QString>> cases{
            {m_peers.validTs(), valid},   {m_peers.audioOnlyTs(), valid}, {m_peers.hlsPlaylist(), valid},
            {m_peers.notFound(), failed}, {m_peers.refused(), failed},    {m_peers.silent(), timedOut},
            {m_peers.htmlPage(), failed},
        };
        QList<std::tuple<QString, QString, QString>> records;
        for (int i = 0; i < cases.size(); ++i)
            records << std::make_tuple(QStringLiteral("台%1").arg(i + 1), cases[i].first, QStringLiteral("旧"));
        const std::vector<qint64> ids = h.store.add(records);
        QVERIFY(h.start(CheckMode::All, QString(), jobs));
        QVERIFY(h.run->wait(60000));

        // After the run the shared state is back to idle: stop flag set and no run, player or run
        // thread counted.
        QCOMPARE(h.state.stopRequested.load(), 1);
        QCOMPARE(h.state.runActive.load(), 0);
        QCOMPARE(h.state.playersAlive.load(), 0);
        QCOMPARE(h.state.runThreadAlive.load(), 0);
        for (int i = 0; i < cases.size(); ++i) {
            const qint64 id = ids[size_t(i)];
            // Exactly two reports per row, the checking text then the verdict, in that order even
            // with four jobs.
            QCOMPARE(h.recorder.textsFor(id), (QStringList{QStringLiteral("检测中..."), cases[i].second}));
            QCOMPARE(storedStatus(h.store, id), cases[i].second);
            // The last colour must match the verdict: valid, failed or time-out colour.
            const int colour = cases[i].second == valid    ? h.settings.validColour
                               : cases[i].second == failed ? h.settings.failedColour
                                                           : h.settings.timeoutColour;
            QCOMPARE(h.recorder.lastColourFor(id), quint32(colour));
        }
        const QStringList texts = h.recorder.statusTexts();
        QCOMPARE(texts.last(), QStringLiteral("节目源检测完毕！  共检测:7条"));
        // Only with one job is the order fixed: status text 7 is row 7's, with 6 rows already
        // checked, and rows start in grid order.
        if (jobs == 1) {
            QCOMPARE(texts.first(), QStringLiteral("  正在检测ID:1 台1       当前已检测:0条"));
            QCOMPARE(texts[6], QStringLiteral("  正在检测ID:7 台7       当前已检测:6条"));
            QCOMPARE(h.recorder.startedIds(), ids);
        }
    }

    // Which rows each mode takes, in grid order, and what the running text counts.
    void rowChoice_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QList<int>>("taken"); // grid rows, 1 = first

        const QStringList mixed{
            QStringLiteral("有效"),     QStringLiteral("有效 12MS"), QStringLiteral("有效 宽:640 高:360"),
            QStringLiteral("超时"),     QStringLiteral("失效"),      QString(),
            QStringLiteral("检测中...")};
        // All takes every row, including the one already showing the checking text.
        QTest::newRow("all") << int(CheckMode::All) << QString() << mixed << QList<int>{}
                             << QList<int>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("ticked 2 and 5") << int(CheckMode::Ticked) << QString() << mixed << QList<int>{2, 5}
                                        << QList<int>{2, 5};
        // The valid filter takes rows 1 to 3: plain, with delay and with size.
        QTest::newRow("valid with delay and size")
            << int(CheckMode::ByStatus) << QStringLiteral("有效") << mixed << QList<int>{} << QList<int>{1, 2, 3};
        QTest::newRow("timed out") << int(CheckMode::ByStatus) << QStringLiteral("超时") << mixed << QList<int>{}
                                   << QList<int>{4};
        QTest::newRow("failed") << int(CheckMode::ByStatus) << QStringLiteral("失效") << mixed << QList<int>{}
                                << QList<int>{5};
        // Row 7 shows the checking text, so Unchecked takes only the empty row 6.
        QTest::newRow("unchecked skips a row under check")
            << int(CheckMode::Unchecked) << QString() << mixed << QList<int>{} << QList<int>{6};
        // Nothing ticked: no row is taken, and the run still ends with a finished text for 0 rows.
        QTest::newRow("no row qualifies")
            << int(CheckMode::Ticked) << QString() << mixed << QList<int>{} << QList<int>{};
        QTest::newRow("empty grid") << int(CheckMode::All) << QString() << QStringList{} << QList<int>{}
                                    << QList<int>{};
    }
    void rowChoice()
    {
        QFETCH(int, mode);
        QFETCH(QString, filter);
        QFETCH(QStringList, statuses);
        QFETCH(QList<int>, ticked);
        QFETCH(QList<int>, taken);
        Harness h(m_engine);
        QList<std::tuple<QString, QString, QString>> records;
        for (int i = 0; i < statuses.size(); ++i)
            records << std::make_tuple(QStringLiteral("台%1").arg(i + 1), m_peers.refused(), statuses[i]);
        const std::vector<qint64> ids = h.store.add(records);
        std::vector<SourceRow> rows = storeRows(h.store);
        for (int r : ticked)
            rows[size_t(r - 1)].ticked = true;
        CheckRunRequest request;
        request.mode = CheckMode(mode);
        request.statusFilter = filter;
        request.rows = rows;
        request.storePath = h.store.path;
        QVERIFY(h.run->StartCheckRun(std::move(request)));
        // Checked right after the start, before waiting for the run.
        QCOMPARE(h.run->rowsToCheck(), int(taken.size()));
        QVERIFY(h.run->wait(30000));

        std::vector<qint64> expectedIds;
        QStringList expectedTexts;
        for (int i = 0; i < taken.size(); ++i) {
            expectedIds.push_back(ids[size_t(taken[i] - 1)]);
            // A fresh store numbers IDs from 1 in insertion order, so ID and name agree; taken {2,
            // 5} expects "ID:2 台2 … 0条", "ID:5 台5 … 1条", then the finished text for 2.
            expectedTexts << QStringLiteral("  正在检测ID:%1 台%1       当前已检测:%2条").arg(taken[i]).arg(i);
        }
        expectedTexts << QStringLiteral("节目源检测完毕！  共检测:%1条").arg(taken.size());
        QCOMPARE(h.recorder.startedIds(), expectedIds);
        // The whole list must match: one running text per taken row, then the finished text,
        // nothing else.
        QCOMPARE(h.recorder.statusTexts(), expectedTexts);
        for (int i = 0; i < statuses.size(); ++i) {
            const bool wasTaken = taken.contains(i + 1);
            // Taken rows become failed from the refused port; the rest keep what they had.
            QCOMPARE(storedStatus(h.store, ids[size_t(i)]), wasTaken ? QStringLiteral("失效") : statuses[i]);
        }
    }

    // A stop leaves the row being probed at "检测中..." in the grid and its old text in the store.
    void stopInTheMiddle()
    {
        Harness h(m_engine);
        // The long check wait keeps the silent row in its probe when the stop comes.
        h.settings.checkWaitMs = 30000;
        const std::vector<qint64> ids = h.store.add({{QStringLiteral("静"), m_peers.silent(), QStringLiteral("失效")},
                                                     {QStringLiteral("好"), m_peers.validTs(), QString()}});
        QVERIFY(h.start(CheckMode::All));
        QTRY_COMPARE_WITH_TIMEOUT(h.recorder.startedIds().size(), size_t(1), 5000);
        // Gives the probe time to open a player on the silent peer before the stop.
        QTest::qWait(300);
        QVERIFY(h.state.probeHasPlayer());
        QElapsedTimer clock;
        clock.start();
        h.run->requestStop();
        QVERIFY(h.run->wait(5000));
        // Under 3 s shows the stop cut the 30 s wait short rather than waiting it out.
        QVERIFY(clock.elapsed() < 3000);

        // The stopped row only got the checking text, and its stored "失效" stays; the second row
        // was never started.
        QCOMPARE(h.recorder.textsFor(ids[0]), QStringList{QStringLiteral("检测中...")});
        QCOMPARE(storedStatus(h.store, ids[0]), QStringLiteral("失效"));
        QVERIFY(h.recorder.textsFor(ids[1]).isEmpty());
        QCOMPARE(storedStatus(h.store, ids[1]), QString());
        // The stopped row still counts, so the finished text says 1 row.
        QCOMPARE(h.recorder.statusTexts().last(), QStringLiteral("节目源检测完毕！  共检测:1条"));
        QVERIFY(h.state.idle());
        QCOMPARE(h.state.runThreadAlive.load(), 0);
    }

    // Measuring a picture that never comes takes longer than the check wait: no time-out follows,
    // and the size of the source before never carries over.
    void sizeAfterValidIsNeverTimedOut()
    {
        Harness h(m_engine);
        // The size wait (2.5 s) is longer than the check wait (1 s); if the check wait still ran
        // while the size was measured, a valid row would turn into a time-out.
        h.settings.checkWaitMs = 1000;
        h.settings.sizeWaitMs = 2500;
        h.settings.checkPictureSize = 1;
        h.settings.showDelay = 1;
        const std::vector<qint64> ids = h.store.add({{QStringLiteral("画"), m_peers.validTs(), QString()},
                                                     {QStringLiteral("声"), m_peers.audioOnlyTs(), QString()}});
        QVERIFY(h.start(CheckMode::All));
        QVERIFY(h.run->wait(30000));
        // The MS part comes from showDelay; the audio-only stream reports a size of 0 by 0.
        const QRegularExpression picture(QStringLiteral("^有效 \\d+MS 宽:640 高:360$"));
        const QRegularExpression sound(QStringLiteral("^有效 \\d+MS 宽:0 高:0$"));
        QVERIFY2(picture.match(storedStatus(h.store, ids[0])).hasMatch(), qPrintable(storedStatus(h.store, ids[0])));
        QVERIFY2(sound.match(storedStatus(h.store, ids[1])).hasMatch(), qPrintable(storedStatus(h.store, ids[1])));
        for (qint64 id : ids) {
            // The last text shown equals the stored one, so the grid and the store agree once the
            // size is added.
            QCOMPARE(h.recorder.lastTextFor(id), storedStatus(h.store, id));
            QVERIFY(!h.recorder.textsFor(id).contains(QStringLiteral("超时")));
        }
    }

    // The store refuses one row's outcome (with the picture size, its second write too): the run
    // counts that row once and its end text says so; the other row is stored as usual.
    void outcomesTheStoreRefusesAreCounted_data()
    {
        QTest::addColumn<bool>("pictureSize");
        QTest::newRow("outcome only") << false;
        QTest::newRow("outcome and size") << true;
    }
    void outcomesTheStoreRefusesAreCounted()
    {
        QFETCH(bool, pictureSize);
        Harness h(m_engine);
        h.settings.checkPictureSize = pictureSize ? 1 : 0;
        const std::vector<qint64> ids = h.store.add({{QStringLiteral("画"), m_peers.validTs(), QString()},
                                                     {QStringLiteral("无"), m_peers.notFound(), QString()}});
        QVERIFY(h.store.connection.Execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON 电视直播源 WHEN NEW.ID = %1 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(ids[0])));
        QVERIFY(h.start(CheckMode::All));
        QVERIFY(h.run->wait(30000));
        // One refused row counts once, even when the size brings a second failed write.
        QCOMPARE(h.run->outcomesNotStored(), 1);
        QVERIFY(h.recorder.lastTextFor(ids[0]).startsWith(QStringLiteral("有效")));
        // The store keeps the empty text the row was added with, while the recorder saw the valid
        // outcome.
        QCOMPARE(storedStatus(h.store, ids[0]), QString());
        QCOMPARE(storedStatus(h.store, ids[1]), QStringLiteral("失效"));
        // The end text appends the refused count and the store's error message in brackets.
        QCOMPARE(h.recorder.statusTexts().last(),
                 QStringLiteral("节目源检测完毕！  共检测:2条  1条检测结果未能存入数据库（refused）"));
        QCOMPARE(h.run->storeError(), QStringLiteral("refused"));
    }

    void withoutEngineEveryRowFails()
    {
        // InitEngine is never called on this probe: the run still takes each row and ends every
        // one as "失效".
        StreamProbe none;
        Harness h(none);
        const std::vector<qint64> ids = h.store.add({{QStringLiteral("甲"), m_peers.validTs(), QString()},
                                                     {QStringLiteral("乙"), m_peers.audioOnlyTs(), QString()}});
        QVERIFY(h.start(CheckMode::All));
        QVERIFY(h.run->wait(10000));
        for (qint64 id : ids)
            QCOMPARE(storedStatus(h.store, id), QStringLiteral("失效"));
        QCOMPARE(h.recorder.statusTexts().last(), QStringLiteral("节目源检测完毕！  共检测:2条"));
    }

    // Catches players, media, sockets or threads that outlive their run: after each of two runs
    // over every kind of source, eight at a time, the process holds as many descriptors and
    // threads as after the first (libVLC may keep what it set up once for the instance; the
    // peers may still be closing their side of a connection when the first count is taken).
    void runsLeaveNoDescriptorsOrThreads()
    {
        Harness h(m_engine);
        // The seven kinds of source; over 21 rows each appears three times.
        const QString urls[] = {m_peers.validTs(), m_peers.audioOnlyTs(), m_peers.hlsPlaylist(), m_peers.notFound(),
                                m_peers.refused(), m_peers.silent(),      m_peers.htmlPage()};
        QList<std::tuple<QString, QString, QString>> records;
        for (int i = 0; i < 21; ++i)
            records << std::make_tuple(QStringLiteral("台%1").arg(i + 1), urls[i % 7], QString());
        h.store.add(records);
        const auto openFds = [] {
            // One entry per open descriptor under /proc/self/fd, so the count works on Linux only.
            return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
        };
        const auto threads = [] {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return -1;
            // Reads the number on the "Threads:" line of /proc/self/status; -1 when the file
            // cannot be read or lacks that line.
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("Threads:"))
                    return line.mid(8).trimmed().toInt();
            return -1;
        };
        qsizetype fdsAfterFirst = 0;
        int threadsAfterFirst = 0;
        for (int run = 1; run <= 2; ++run) {
            QVERIFY(h.start(CheckMode::All, QString(), 8));
            QVERIFY(h.run->wait(60000));
            // The recorder is reused across both runs, so started rows add up: 21, then 42.
            QCOMPARE(int(h.recorder.startedIds().size()), 21 * run);
            QCOMPARE(h.state.playersAlive.load(), 0);
            if (run == 1) {
                // The peers close their side of each connection from their own thread.
                QTest::qWait(500);
                // Counts after the first run are the baseline, so what libVLC sets up once is
                // already inside them.
                fdsAfterFirst = openFds();
                threadsAfterFirst = threads();
                QVERIFY(threadsAfterFirst > 0);
                continue;
            }
            // QTRY polls for up to 5 s, giving the peers time to close their side before the
            // counts must drop back.
            QTRY_VERIFY2_WITH_TIMEOUT(openFds() <= fdsAfterFirst,
                                      qPrintable(QStringLiteral("%1 > %2").arg(openFds()).arg(fdsAfterFirst)), 5000);
            QTRY_VERIFY2_WITH_TIMEOUT(threads() <= threadsAfterFirst,
                                      qPrintable(QStringLiteral("%1 > %2").arg(threads()).arg(threadsAfterFirst)),
                                      5000);
        }
    }

    // Two runs never share the state: a second start is refused while the first one's threads live.
    void secondRunWaitsForTheFirst()
    {
        Harness h(m_engine);
        h.store.add({{QStringLiteral("静"), m_peers.silent(), QString()}});
        QVERIFY(h.start(CheckMode::All));
        // A second CheckRun sharing the first one's state and settings.
        CheckRun other(m_engine, h.state, h.settings, &h.statusLine);
        CheckRunRequest request;
        request.rows = storeRows(h.store);
        // Refused while the first run's threads are alive.
        QVERIFY(!other.StartCheckRun(request));
        h.run->requestStop();
        QVERIFY(h.run->wait(5000));
        // Accepted once the first run's wait has returned.
        QVERIFY(other.StartCheckRun(request));
        other.requestStop();
        QVERIFY(other.wait(5000));
    }
};

QTEST_GUILESS_MAIN(TestCheckRun)
#include "tst_check_run.moc"
