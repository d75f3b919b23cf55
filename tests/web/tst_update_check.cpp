// Catches an update check that asks when no address is set, reads the answer into the wrong
// outcome (announces an equal or lower version, stores before a requested end, repeats after a
// malformed block), asks again without a pause or with pauses that do not grow, or that leaves a
// hanging request behind when it is destroyed.
#include "answer_server.h"
#include "web/update_check.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Keeps the scheduled calls; the test fires them.
class FakeClock : public RetryClock
{
public:
    // Nothing runs on its own: each pause and call is stored, so a test checks the schedule and
    // decides when each attempt happens.
    void callAfter(std::chrono::milliseconds pause, std::function<void()> call) override
    {
        pauses.push_back(pause);
        calls.push_back(std::move(call));
    }
    // Runs the latest scheduled call; it stays in the list, so calls.size() counts every call ever
    // scheduled.
    void fireLast() { calls.back()(); }

    std::vector<std::chrono::milliseconds> pauses;
    std::vector<std::function<void()>> calls;
};

// Short limits so a failed attempt ends in about two seconds, inside the five-second waits of the
// tests.
UpdateCheck::Config configFor(const AnswerServer &server)
{
    UpdateCheck::Config config;
    config.serviceUrl = server.url();
    config.productName = QStringLiteral("小枢匣");
    config.limits.connectTimeoutMs = 1'000;
    config.limits.totalTimeoutMs = 2'000;
    return config;
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT
private slots:
    void emptyAddressMakesNoRequest();
    void answerDecidesTheOutcome_data();
    void answerDecidesTheOutcome();
    void noAnswerRetriesAfterGrowingPauses();
    void destroyingEndsAHangingRequest();
};

void TestUpdateCheck::emptyAddressMakesNoRequest()
{
    FakeClock clock;
    // A default Config has an empty service URL.
    UpdateCheck check(UpdateCheck::Config{}, &clock);
    check.start();
    QVERIFY(clock.calls.empty());
    QCOMPARE(check.attempts(), 0);
}

void TestUpdateCheck::answerDecidesTheOutcome_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("malformed");
    QTest::addColumn<bool>("quit");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("extra");

    // The columns tell whether newerVersion, answerMalformed and quitRequested fire, then give the
    // stored version, link, hint and extra. The block splits on ",," into nine fields: field 4 is
    // the version, 5 the link, 6 the hint and 7 the extra. Here 1.4 and 1.39 are stored without an
    // announcement, while 1.41 and 1.5 announce.
    QTest::newRow("equal version stores, no announcement")
        << QByteArray("{{a,,b,,0,,1.4,,p,,h,,x,,c,,d}}") << false << false << false << "1.4"
        << "p"
        << "h"
        << "x";
    // An empty seventh field is stored as empty.
    QTest::newRow("1.41 announces") << QByteArray("{{a,,b,,0,,1.41,,www.x.cn,,快更新,,,,c,,d}}") << true << false
                                    << false << "1.41"
                                    << "www.x.cn"
                                    << "快更新"
                                    << "";
    // The block may sit inside markup, and a link with a scheme is kept as given.
    QTest::newRow("1.5 announces, link with http")
        << QByteArray("<p>{{a,,b,,0,,1.5,,http://x.cn/d,,h,,x,,c,,d}}</p>") << true << false << false << "1.5"
        << "http://x.cn/d"
        << "h"
        << "x";
    QTest::newRow("1.39 does not announce")
        << QByteArray("{{a,,b,,0,,1.39,,p,,h,,x,,c,,d}}") << false << false << false << "1.39"
        << "p"
        << "h"
        << "x";
    // Eight or ten fields count as malformed, and nothing is stored.
    QTest::newRow("eight fields") << QByteArray("{{a,,b,,0,,1.5,,p,,h,,x,,c}}") << false << true << false << ""
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("ten fields") << QByteArray("{{a,,b,,0,,1.5,,p,,h,,x,,c,,d,,e}}") << false << true << false << ""
                                << ""
                                << ""
                                << "";
    // A 1 in field 3 asks for an end before anything is stored, so every field stays empty.
    QTest::newRow("field 3 ends before storing")
        << QByteArray("{{a,,b,,1,,1.5,,p,,h,,x,,c,,d}}") << false << false << true << ""
        << ""
        << ""
        << "";
}

void TestUpdateCheck::answerDecidesTheOutcome()
{
    QFETCH(QByteArray, body);
    AnswerServer server({AnswerServer::response(body, "text/html; charset=utf-8")});
    FakeClock clock;
    UpdateCheck check(configFor(server), &clock);
    QSignalSpy newer(&check, &UpdateCheck::newerVersion);
    QSignalSpy malformed(&check, &UpdateCheck::answerMalformed);
    QSignalSpy quit(&check, &UpdateCheck::quitRequested);
    QSignalSpy handled(&check, &UpdateCheck::attemptHandled);

    check.start();
    // start() only schedules one call after the first delay; no request goes out until it fires.
    QCOMPARE(clock.pauses, std::vector{UpdateCheck::kFirstDelay});
    QCOMPARE(UpdateCheck::kFirstDelay, 5s);
    clock.fireLast();
    QVERIFY(handled.wait(5'000));

    QTEST(!newer.isEmpty(), "announced");
    QTEST(!malformed.isEmpty(), "malformed");
    QTEST(!quit.isEmpty(), "quit");
    if (!newer.isEmpty()) {
        // newerVersion carries the hint first, then the link.
        QCOMPARE(newer.first().at(0).toString(), check.info().hint);
        QCOMPARE(newer.first().at(1).toString(), check.info().link);
    }
    QTEST(check.info().version, "version");
    QTEST(check.info().link, "link");
    QTEST(check.info().hint, "hint");
    QTEST(check.info().extra, "extra");
    // An answer with a block, understood or not, is never asked again.
    QCOMPARE(clock.calls.size(), size_t(1));
    QCOMPARE(server.requestCount(), 1);
}

void TestUpdateCheck::noAnswerRetriesAfterGrowingPauses()
{
    // Replies in order: a reset, a page without a block, seven 503s, then a valid block. Attempts
    // 1 to 9 therefore get no answer, and the tenth is understood.
    QList<AnswerServer::Reply> replies{AnswerServer::reset(), AnswerServer::response("<html>busy</html>")};
    for (int i = 0; i < 7; ++i)
        replies << AnswerServer::raw("HTTP/1.1 503 Busy\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    replies << AnswerServer::response("{{a,,b,,0,,1.5,,p,,h,,x,,c,,d}}");
    AnswerServer server(replies);
    FakeClock clock;
    UpdateCheck check(configFor(server), &clock);
    QSignalSpy newer(&check, &UpdateCheck::newerVersion);
    QSignalSpy handled(&check, &UpdateCheck::attemptHandled);

    check.start();
    for (int attempt = 1; attempt <= 10; ++attempt) {
        // Every attempt runs only from a scheduled pause.
        QCOMPARE(clock.calls.size(), size_t(attempt));
        clock.fireLast();
        QVERIFY(handled.wait(5'000));
        QCOMPARE(check.attempts(), attempt);
    }
    // The first pause is the 5 s first delay. After failures the pause starts at 30 s and doubles
    // through 1920 s, then caps at 3600 s, since doubling 1920 would give 3840.
    const std::vector<std::chrono::milliseconds> expected{5s, 30s, 60s, 120s, 240s, 480s, 960s, 1920s, 3600s, 3600s};
    QCOMPARE(clock.pauses, expected);
    QCOMPARE(newer.size(), 1);
    QCOMPARE(check.info().version, "1.5");
    QCOMPARE(server.requestCount(), 10);
    QCOMPARE(clock.calls.size(), size_t(10)); // understood: no further attempt
}

void TestUpdateCheck::destroyingEndsAHangingRequest()
{
    AnswerServer server({AnswerServer::silent()});
    FakeClock clock;
    UpdateCheck::Config config = configFor(server);
    // The total limit is far above the test's bound, so only destruction, not the timeout, can end
    // the silent request within five seconds.
    config.limits.totalTimeoutMs = 60'000;
    auto check = std::make_unique<UpdateCheck>(config, &clock);
    check->start();
    clock.fireLast();
    // Waits until the request has reached the server, so the check is really hanging when it is
    // destroyed.
    QTRY_COMPARE(server.requestCount(), 1);
    QElapsedTimer elapsed;
    elapsed.start();
    check.reset();
    QVERIFY2(elapsed.elapsed() < 5'000, qPrintable(QString::number(elapsed.elapsed())));
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
