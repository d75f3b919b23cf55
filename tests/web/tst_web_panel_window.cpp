// Catches a web window with the wrong caption, size or place, a second window (or a changed page)
// on a second click, a page's pop-up that opens a window of its own or is kept after the next
// load, and a side panel that does not follow the grid's check results.
#include "answer_server.h"
#include "base/settings.h"
#include "scripted_prompts.h"
#include "store/ui/source_grid.h"
#include "web/ui/side_panel.h"
#include "web/ui/web_panel_window.h"
#include "web/ui/web_panels.h"
#include "web/web_environment.h"

#include <QApplication>
#include <QScreen>
#include <QWebEnginePage>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Upper bound in milliseconds for each wait on a page load or on page text.
constexpr int kLoadMs = 30'000;

// The title text is also the body text, so tests can wait on the browser's title; the optional
// script runs once the body is parsed.
QByteArray page(const QByteArray &title, const QByteArray &script = {})
{
    return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body>" + title + "<script>" + script
           + "</script></body></html>";
}

// Counts visible top-level windows, so a test can compare before and after and see any extra
// window.
int visibleTopLevels()
{
    int count = 0;
    for (const QWindow *window : QGuiApplication::topLevelWindows())
        count += window->isVisible() ? 1 : 0;
    return count;
}

QString plainText(QWebEnginePage *page)
{
    // The answer may come after a timed-out wait: it writes to state it shares.
    auto answer = std::make_shared<std::optional<QString>>();
    page->toPlainText([answer](const QString &result) { *answer = result; });
    // Returns an empty string after ten seconds without an answer, so a polling caller simply
    // tries again.
    if (!QTest::qWaitFor([answer] { return answer->has_value(); }, 10'000))
        return QString();
    return **answer;
}

} // namespace

class TestWebPanelWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void captionsAndSizesOfBothPages();
    void secondClickOnlyBringsToFront();
    void popupLeavesNoExtraWindow();
    void builtInPageWithoutAddress();
    void sidePanelFollowsCheckResults();

private:
    std::unique_ptr<AnswerServer> m_server;
    std::unique_ptr<QWidget> m_host;
    ScriptedPrompts m_prompts;
};

// Each test gets a new server whose unrouted paths answer 404 with an empty body, two routed pages
// and a fresh host widget.
void TestWebPanelWindow::init()
{
    m_server =
        std::make_unique<AnswerServer>(QList<AnswerServer::Reply>{AnswerServer::raw("HTTP/1.1 404 No\r\n"
                                                                                    "Content-Length: 0\r\n\r\n")});
    m_server->route("/tv.html", AnswerServer::response(page("tv")));
    m_server->route("/dj.html", AnswerServer::response(page("dj")));
    m_host = std::make_unique<QWidget>();
}

// Host and server are dropped after each test, so no window or route carries into the next one.
void TestWebPanelWindow::cleanup()
{
    m_host.reset();
    m_server.reset();
}

void TestWebPanelWindow::captionsAndSizesOfBothPages()
{
    // The address list is indexed by panel number: index 0 is left empty, panels 1 and 2 get the
    // two routed pages.
    WebPanels panels(
        m_host.get(), &m_prompts,
        {QUrl(), QUrl(m_server->url(QStringLiteral("/tv.html"))), QUrl(m_server->url(QStringLiteral("/dj.html")))});
    // A centre within two pixels of the screen centre allows for rounding when odd sizes are
    // halved.
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();

    panels.OpenWebPanel(1);
    QPointer<WebPanelWindow> tv = panels.window();
    QVERIFY(tv);
    QCOMPARE(tv->windowTitle(), "电视直播");
    QCOMPARE(tv->size(), QSize(815, 530));
    QCOMPARE(tv->mainBrowser()->geometry(), QRect(7, 35, 797, 486));
    QCOMPARE(tv->mainBrowser()->objectName(), "互联网浏览器1");
    QCOMPARE(tv->popupBrowser()->geometry(), QRect(216, 8, 40, 16));
    QCOMPARE(tv->popupBrowser()->objectName(), "互联网浏览器2");
    QVERIFY((tv->geometry().center() - screenCentre).manhattanLength() <= 2);
    QVERIFY(!tv->isModal());
    QTRY_COMPARE_WITH_TIMEOUT(tv->mainBrowser()->title(), "tv", kLoadMs);

    // Closing must delete the window, so the QPointer turns null and the panels no longer hold it.
    tv->close();
    QTRY_VERIFY(!tv);
    QVERIFY(!panels.window());

    panels.OpenWebPanel(2);
    WebPanelWindow *dj = panels.window();
    QVERIFY(dj);
    QCOMPARE(dj->windowTitle(), "DJ播放器");
    QCOMPARE(dj->size(), QSize(1018, 694));
    QCOMPARE(dj->mainBrowser()->size(), QSize(1000, 650));
    QVERIFY((dj->geometry().center() - screenCentre).manhattanLength() <= 2);
    QTRY_COMPARE_WITH_TIMEOUT(dj->mainBrowser()->title(), "dj", kLoadMs);
}

// A second click, even for another panel, must raise the open window without changing its page,
// caption or size, and must not request the other page.
void TestWebPanelWindow::secondClickOnlyBringsToFront()
{
    WebPanels panels(
        m_host.get(), &m_prompts,
        {QUrl(), QUrl(m_server->url(QStringLiteral("/tv.html"))), QUrl(m_server->url(QStringLiteral("/dj.html")))});
    panels.OpenWebPanel(1);
    WebPanelWindow *first = panels.window();
    QTRY_COMPARE_WITH_TIMEOUT(first->mainBrowser()->title(), "tv", kLoadMs);
    const int windows = visibleTopLevels();

    panels.OpenWebPanel(2);
    QCOMPARE(panels.window(), first);
    QCOMPARE(first->page(), 1);
    QCOMPARE(first->windowTitle(), "电视直播");
    QCOMPARE(first->size(), QSize(815, 530));
    // Gives a wrongly started load time to reach the server before the path and requests are
    // checked.
    QTest::qWait(300);
    QCOMPARE(first->mainBrowser()->url().path(), "/tv.html");
    QCOMPARE(visibleTopLevels(), windows);
    for (const QByteArray &request : m_server->requests())
        QVERIFY2(!request.startsWith("GET /dj.html"), "the second click loaded the other page");
}

void TestWebPanelWindow::popupLeavesNoExtraWindow()
{
    // The pop-up comes after the page has loaded, so it is caught and then held until the next load.
    m_server->route("/opener.html",
                    AnswerServer::response(page("opener", "setTimeout(function () { window.open('/popped.html', "
                                                          "'_blank', 'width=300,height=200'); }, 300);")));
    m_server->route("/popped.html", AnswerServer::response(page("popped")));
    // Only panel 1 has an address here.
    WebPanels panels(m_host.get(), &m_prompts, {QUrl(), QUrl(m_server->url(QStringLiteral("/opener.html"))), QUrl()});
    panels.OpenWebPanel(1);
    WebPanelWindow *window = panels.window();
    QTRY_COMPARE_WITH_TIMEOUT(window->mainBrowser()->title(), "opener", kLoadMs);
    const int windows = visibleTopLevels();

    // The page's window.open lands in the window's own pop-up browser, so no new window appears
    // and no top-level web view exists.
    QTRY_COMPARE_WITH_TIMEOUT(window->popupBrowser()->title(), "popped", kLoadMs);
    QCOMPARE(visibleTopLevels(), windows);
    // The host must appear exactly once among the top-level widgets.
    QCOMPARE(QApplication::topLevelWidgets().count(m_host.get()), 1);
    int webViews = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        webViews += qobject_cast<QWebEngineView *>(widget) ? 1 : 0;
    QCOMPARE(webViews, 0);

    // Reloading the main page must reset the pop-up browser to a blank page.
    window->mainBrowser()->reload();
    QTRY_COMPARE_WITH_TIMEOUT(window->popupBrowser()->url().toString(), "about:blank", kLoadMs);
}

// Panel 2 without an address shows a built-in page titled "DJ播放器", and nothing is requested from
// the server.
void TestWebPanelWindow::builtInPageWithoutAddress()
{
    WebPanels panels(m_host.get(), &m_prompts, {});
    panels.OpenWebPanel(2);
    WebPanelWindow *window = panels.window();
    QTRY_COMPARE_WITH_TIMEOUT(window->mainBrowser()->title(), "DJ播放器", kLoadMs);
    QCOMPARE(m_server->requestCount(), 0);
}

// Statuses starting with "有效" count as valid, "失效" as failed, "超时" as timed out and an empty one
// as unchecked, giving 2, 1, 1 and 1 of 5 rows.
void TestWebPanelWindow::sidePanelFollowsCheckResults()
{
    Settings settings;
    SourceGrid grid(settings);
    std::vector<SourceRow> rows(5);
    const QStringList statuses{"有效 120MS", "失效", "超时", "", "有效"};
    for (int i = 0; i < 5; ++i) {
        rows[size_t(i)].record.id = i + 1;
        rows[size_t(i)].record.status = statuses[i];
    }
    grid.replaceRows(rows);

    SidePanel panel(QUrl(), &grid, nullptr);
    panel.resize(273, 497);
    panel.show();
    QCOMPARE(panel.counts().total, 5);
    QCOMPARE(panel.counts().valid, 2);
    QCOMPARE(panel.counts().failed, 1);
    QCOMPARE(panel.counts().timedOut, 1);
    QCOMPARE(panel.counts().unchecked, 1);
    // The page shows each count after a tab, so its text is searched for a label and its number.
    QTRY_VERIFY_WITH_TIMEOUT(plainText(panel.page()).contains("未检测\t1"), kLoadMs);

    QSignalSpy shown(&panel, &SidePanel::countsShown);
    // Row positions are zero-based: row 3 (empty) becomes failed and row 0 (valid) becomes timed
    // out, giving 2 failed, 2 timed out and 0 unchecked.
    grid.setStatus(3, QStringLiteral("失效"), 0);
    grid.setStatus(0, QStringLiteral("超时"), 0);
    QVERIFY(shown.wait(5'000));
    QCOMPARE(shown.size(), 1); // both changes in one refresh
    QCOMPARE(panel.counts().failed, 2);
    QCOMPARE(panel.counts().timedOut, 2);
    QCOMPARE(panel.counts().unchecked, 0);
    QTRY_VERIFY_WITH_TIMEOUT(plainText(panel.page()).contains("失效\t2"), kLoadMs);
}

int main(int argc, char **argv)
{
    // The environment and the shared OpenGL contexts attribute are set before the QApplication
    // exists, as Qt WebEngine needs that attribute before the application object is created.
    prepareWebEngineEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebPanelWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_panel_window.moc"
