// Catches a main window whose update label sits elsewhere or starts announcing, web buttons that
// do not reach the web window, and a side panel that is built before the grid is on the screen.
#include "app/command_bar.h"
#include "app/main_window.h"
#include "scripted_prompts.h"
#include "store/ui/source_grid_view.h"
#include "web/ui/side_panel.h"
#include "web/ui/update_link.h"
#include "web/ui/web_panel_window.h"
#include "web/ui/web_panels.h"
#include "web/web_environment.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestMainWindowWeb : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void updateLinkStartsQuietBesideTheStatusLine();
    void sidePanelComesAfterTheGridIsPainted();
    void webButtonsOpenOneWindow();

private:
    // Made again in init() for each test, so every window starts from an empty folder of its own.
    std::unique_ptr<QTemporaryDir> m_home;
    ScriptedPrompts m_prompts;
};

void TestMainWindowWeb::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("SHUXIA_HOME", m_home->path().toUtf8());
    // Set for every test; only the side-panel test clears it.
    qputenv(WebPanels::kNoPanelVariable, "1");
}

void TestMainWindowWeb::updateLinkStartsQuietBesideTheStatusLine()
{
    MainWindow window(&m_prompts);
    QVERIFY(window.StartUp());
    auto *link = window.findChild<UpdateLink *>(UpdateLink::kObjectName);
    QVERIFY(link);
    // Fixed pixel geometry, empty text and an idle state: the label must sit in its place and
    // announce nothing at start.
    QCOMPARE(link->geometry(), QRect(933, 561, 100, 25));
    QCOMPARE(link->toolTip(), "无更新");
    QCOMPARE(link->text(), QString());
    QVERIFY(!link->isActive());
    // The build's address is empty: no check is ever scheduled.
    QVERIFY(window.webPanels()->updateCheck());
    QCOMPARE(window.webPanels()->updateCheck()->attempts(), 0);
}

void TestMainWindowWeb::sidePanelComesAfterTheGridIsPainted()
{
    qunsetenv(WebPanels::kNoPanelVariable);
    MainWindow window(&m_prompts);
    bool gridPainted = false;
    // Only notes a paint event and never consumes it, so the viewport still paints.
    class PaintSpy : public QObject
    {
    public:
        explicit PaintSpy(bool &painted)
            : m_painted(painted)
        {
        }

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                m_painted = true;
            return false;
        }

    private:
        bool &m_painted;
    } spy(gridPainted);
    QVERIFY(window.StartUp());
    // Installed after StartUp and before the wait, so the test needs a grid paint that happens
    // after StartUp returns.
    window.gridView()->viewport()->installEventFilter(&spy);
    // Right after StartUp the panel must not exist yet; it must arrive later through
    // sidePanelCreated, within ten seconds.
    QVERIFY(!window.webPanels()->sidePanel());
    QSignalSpy created(window.webPanels(), &WebPanels::sidePanelCreated);
    QVERIFY(created.wait(10'000));
    QVERIFY(gridPainted);
    SidePanel *panel = window.webPanels()->sidePanel();
    QVERIFY(panel->showsBuiltInPage());
    QCOMPARE(panel->mapTo(&window, QPoint(0, 0)), QPoint(762, 66));
    QCOMPARE(panel->size(), QSize(273, 497));
}

void TestMainWindowWeb::webButtonsOpenOneWindow()
{
    MainWindow window(&m_prompts);
    QVERIFY(window.StartUp());
    auto *tv = window.findChild<QPushButton *>("电视直播");
    auto *dj = window.findChild<QPushButton *>("DJ播放器");
    QVERIFY(tv && dj);
    // The first click creates the web window, titled after the clicked button.
    QTest::mouseClick(dj, Qt::LeftButton);
    QPointer<WebPanelWindow> web = window.webPanels()->window();
    QVERIFY(web);
    QCOMPARE(web->windowTitle(), "DJ播放器");
    QCOMPARE(web->size(), QSize(1018, 694));
    QTest::mouseClick(tv, Qt::LeftButton);
    // Another button while the window is open reuses it and leaves its title as it was, with only
    // one such child.
    QCOMPARE(window.webPanels()->window(), web.data());
    QCOMPARE(web->windowTitle(), "DJ播放器");
    QCOMPARE(window.findChildren<WebPanelWindow *>().size(), 1);
    web->close();
    // The QPointer clears when the closed window is deleted, so this waits for the deletion; a
    // click after it must make a new window with the new title.
    QTRY_VERIFY(!web);
    QTest::mouseClick(tv, Qt::LeftButton);
    QVERIFY(window.webPanels()->window());
    QCOMPARE(window.webPanels()->window()->windowTitle(), "电视直播");
}

int main(int argc, char **argv)
{
    // Both steps come before the application object, since the sharing attribute must be set
    // before it exists.
    prepareWebEngineEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestMainWindowWeb test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window_web.moc"
