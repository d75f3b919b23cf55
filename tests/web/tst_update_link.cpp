// Catches an update label that announces wrongly or opens a doubled, missing or non-web address,
// a malformed answer whose message is shown off the UI thread or not at all, and an end requested
// by the service that does not go through the window's close or that stores the answer first.
#include "answer_server.h"
#include "scripted_prompts.h"
#include "web/ui/update_link.h"
#include "web/ui/web_panels.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

// Holds each scheduled call instead of waiting, so a test decides when the update check runs and
// can count how many attempts were scheduled.
class FakeClock : public RetryClock
{
public:
    // The delay is ignored; a queued call runs only when a test invokes it from the vector.
    void callAfter(std::chrono::milliseconds, std::function<void()> call) override { calls.push_back(std::move(call)); }
    std::vector<std::function<void()>> calls;
};

// Records the thread each message was shown on.
class ThreadCheckingPrompts : public ScriptedPrompts
{
public:
    // Records the thread and then forwards, so the message still lands in shownMessages for the
    // assertions.
    void information(const QString &text, const QString &title) override
    {
        // Compared with the application's main thread; the test asserts this flag to catch a
        // message shown from any other thread.
        onUiThread = QThread::currentThread() == qApp->thread();
        ScriptedPrompts::information(text, title);
    }
    // Starts false, so a test in which no message is shown also fails the thread check.
    bool onUiThread = false;
};

// Points the update check at the local answer server, so each test controls the reply body
// exactly.
UpdateCheck::Config configFor(const AnswerServer &server)
{
    UpdateCheck::Config config;
    config.serviceUrl = server.url();
    config.productName = QStringLiteral("小枢匣");
    return config;
}

} // namespace

class TestUpdateLink : public QObject
{
    Q_OBJECT
private slots:
    void startsQuiet();
    void clickOpensOneSchemeOnly_data();
    void clickOpensOneSchemeOnly();
    void newerVersionReachesTheLabel();
    void malformedAnswerIsShownOnTheUiThread();
    void requestedEndClosesTheWindow();
};

// A new label must carry no link: fixed size, no text, the no-update tooltip, inactive, and a
// click that opens nothing.
void TestUpdateLink::startsQuiet()
{
    UpdateLink link;
    // Checked against the constants and against literal numbers, so changing the constants alone
    // still fails the test.
    QCOMPARE(link.size(), QSize(UpdateLink::kWidth, UpdateLink::kHeight));
    QCOMPARE(link.size(), QSize(100, 25));
    QCOMPARE(link.text(), QString());
    QCOMPARE(link.toolTip(), "无更新");
    QVERIFY(!link.isActive());
    QList<QUrl> opened;
    // The opener records each URL the label would open, so clicks can be checked without leaving
    // the test.
    link.setOpener([&opened](const QUrl &url) { opened << url; });
    QTest::mouseClick(&link, Qt::LeftButton);
    QVERIFY2(opened.isEmpty(), "a label without a link opened something");
}

// Each row pairs the announced link with the one URL a left click should open; an empty
// expectation means nothing is opened.
void TestUpdateLink::clickOpensOneSchemeOnly_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");
    QTest::newRow("without scheme") << "www.example.cn/down"
                                    << "http://www.example.cn/down";
    QTest::newRow("with http") << "http://www.example.cn/down"
                               << "http://www.example.cn/down";
    QTest::newRow("https kept") << "https://www.example.cn/down"
                                << "https://www.example.cn/down";
    QTest::newRow("no host") << "http://"
                             << "";
}

void TestUpdateLink::clickOpensOneSchemeOnly()
{
    QFETCH(QString, link);
    QFETCH(QString, opened);
    UpdateLink label;
    QStringList seen;
    label.setOpener([&seen](const QUrl &url) { seen << url.toString(); });
    label.announce(QStringLiteral("有新版本"), link);
    // A right click must not open the link; only the left button counts.
    QTest::mouseClick(&label, Qt::RightButton);
    QVERIFY(seen.isEmpty());
    QTest::mouseClick(&label, Qt::LeftButton);
    QCOMPARE(seen, opened.isEmpty() ? QStringList() : QStringList{opened});
}

// The answer has nine fields: the fourth is the version 1.5, the fifth the link, the sixth the
// hint, so the label turns active with that hint.
void TestUpdateLink::newerVersionReachesTheLabel()
{
    AnswerServer server(
        {AnswerServer::response("{{a,,b,,0,,1.5,,www.example.cn/d,,新版提示,,x,,c,,d}}", "text/html; charset=utf-8")});
    QWidget window;
    auto *link = new UpdateLink(&window);
    ScriptedPrompts prompts;
    WebPanels panels(&window, &prompts, {});
    FakeClock clock;
    panels.startUpdateCheck(link, configFor(server), &clock);
    // Starting the check only schedules one attempt on the clock; nothing is requested until that
    // call runs.
    QCOMPARE(clock.calls.size(), size_t(1));
    clock.calls.back()();
    // The reply arrives asynchronously, so the state is polled.
    QTRY_VERIFY(link->isActive());
    QCOMPARE(link->text(), "新版立即更新！");
    QCOMPARE(link->toolTip(), "新版提示");
    // The label keeps the link as received, without a scheme; the scheme is added only when it is
    // opened.
    QCOMPARE(link->link(), "www.example.cn/d");
    QVERIFY(prompts.shownMessages.isEmpty());
}

// Eight fields are a malformed answer, so the message appears, the label stays inactive and no
// retry is scheduled.
void TestUpdateLink::malformedAnswerIsShownOnTheUiThread()
{
    AnswerServer server({AnswerServer::response("{{a,,b,,0,,1.5,,p,,h,,x,,c}}")});
    QWidget window;
    auto *link = new UpdateLink(&window);
    ThreadCheckingPrompts prompts;
    WebPanels panels(&window, &prompts, {});
    FakeClock clock;
    panels.startUpdateCheck(link, configFor(server), &clock);
    clock.calls.back()();
    QTRY_COMPARE(prompts.shownMessages, QStringList{"软件信息检测异常"});
    QVERIFY(prompts.onUiThread);
    QVERIFY(!link->isActive());
    QCOMPARE(clock.calls.size(), size_t(1)); // no further attempt
}

// A third field of exactly "1" asks the program to end: the window closes without a message, and
// the version stays empty because the answer is not stored.
void TestUpdateLink::requestedEndClosesTheWindow()
{
    AnswerServer server({AnswerServer::response("{{a,,b,,1,,1.5,,p,,h,,x,,c,,d}}")});
    QWidget window;
    // The window must be shown first, or isVisible could not turn false on close.
    window.show();
    auto *link = new UpdateLink(&window);
    ScriptedPrompts prompts;
    WebPanels panels(&window, &prompts, {});
    FakeClock clock;
    panels.startUpdateCheck(link, configFor(server), &clock);
    clock.calls.back()();
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(prompts.shownMessages.isEmpty());
    QVERIFY(!link->isActive());
    QCOMPARE(panels.updateCheck()->info().version, QString());
}

QTEST_MAIN(TestUpdateLink)
#include "tst_update_link.moc"
