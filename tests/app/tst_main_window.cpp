// Catches a start-up that replaces a damaged store, hides why a store in a hostile place cannot
// be used, loses settings when a page is merely opened
// and closed, or a command bar whose buttons, menus and keys do not reach their commands.
#include "app/command_bar.h"
#include "app/main_window.h"
#include "base/ui/settings_window.h"
#include "check/ui/check_commands.h"
#include "check/ui/check_controller.h"
#include "hostile_places.h"
#include "scripted_prompts.h"
#include "store/db_recordset.h"
#include "store/source_store.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Lists a menu's entries in order, with "-" standing for a separator, so a whole menu compares as
// one string list.
QStringList actionTexts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void firstStartCreatesStore();
    void damagedStoreIsKeptAndReported();
    void hostilePlacesAreReported_data();
    void hostilePlacesAreReported();
    void jetStoreIsConvertedOnce();
    void unreadableJetStoreIsKeptAndReported();
    void windowCannotBeMaximised();
    void buttonsOpenTheirMenus();
    void checkMenuFollowsRunState();
    void rowMenuOnlyOverDataRows();
    void tickAllInvertsEveryRow();
    void settingsPageDefaults();
    void openingAndClosingKeepsStoredValues();
    void typedTextsAreStored();
    void droppedFilesReachTheHandler();
    void runsTakeJobsFromSettings();

private:
    void addRows(int count);
    std::unique_ptr<QTemporaryDir> m_home;
    ScriptedPrompts m_prompts;
};

// QtTest runs this before each test, so every test gets its own empty home folder through
// SHUXIA_HOME and a prompt recorder with no messages.
void TestMainWindow::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("SHUXIA_HOME", m_home->path().toUtf8());
    m_prompts = ScriptedPrompts();
}

void TestMainWindow::addRows(int count)
{
    DbConnection connection;
    QVERIFY(connection.OpenJet(m_home->path() + "/节目源.mdb"));
    for (int i = 0; i < count; ++i)
        connection.Execute("INSERT INTO 电视直播源 (节目名称, 直播地址) VALUES (?, ?)",
                           {QString("N%1").arg(i), QString("http://h/%1").arg(i)});
}

// With no store file at start, start-up creates one, shows no message and reports 0 rows in the
// status line. The title carries "1.4", the same text as UpdateRules::kOwnVersion.
void TestMainWindow::firstStartCreatesStore()
{
    MainWindow window(&m_prompts);
    QVERIFY(window.StartUp());
    QVERIFY(QFile::exists(m_home->path() + "/节目源.mdb"));
    QCOMPARE(window.grid()->rowCount(), 0);
    QVERIFY(m_prompts.shownMessages.isEmpty());
    QVERIFY(window.context().statusLine->text().startsWith("数据载入完毕！ 共载入节目源:0条"));
    QVERIFY(window.windowTitle().contains("1.4"));
}

void TestMainWindow::damagedStoreIsKeptAndReported()
{
    const QString path = m_home->path() + "/节目源.mdb";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray junk(50000, 'x');
    file.write(junk);
    file.close();

    // With 50000 junk bytes as the store, start-up fails with exactly one message. The message
    // begins with the fixed lead and adds the error text after it, and the junk file is left byte
    // for byte.
    MainWindow window(&m_prompts);
    QVERIFY(!window.StartUp());
    QCOMPARE(m_prompts.shownMessages.size(), 1);
    const QString message = m_prompts.shownMessages[0];
    const QString lead = "数据库连接失败 请重新打开软件重试！(数据库失败程序是无法使用的。) 错误信息:";
    QVERIFY(message.startsWith(lead));
    QVERIFY(message.size() > lead.size());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), junk);
    // Without a store no run may start: the check menu offers only the stop item.
    window.commandBar()->ShowCommandMenu("检测节目源");
    QCOMPARE(actionTexts(window.commandBar()->currentMenu()), QStringList{"停止检测节目源"});
    QVERIFY(!window.findChild<QWidget *>("StatusLabel"));
}

void TestMainWindow::hostilePlacesAreReported_data()
{
    // Each row names a hostile place, whether start-up should succeed in it, and a text the one
    // message must contain. Only the read-only store still opens, for reading.
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("started"); // the store opened and the grid shows its rows
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder in the store's place") << QString("folder store") << false << QString("这是一个文件夹");
    QTest::newRow("read-only program folder") << QString("read-only folder") << false << QString("不可写入");
    QTest::newRow("read-only store") << QString("read-only store") << true << QString("节目源数据库是只读的");
    QTest::newRow("full disk") << QString("full disk") << false << QString("磁盘空间已满");
}

// A store the window cannot use, or can only read, is named with its cause in one message; the
// rows stored there stay.
void TestMainWindow::hostilePlacesAreReported()
{
    QFETCH(QString, place);
    QFETCH(bool, started);
    QFETCH(QString, reason);
    const QString path = m_home->path() + "/节目源.mdb";
    std::unique_ptr<SmallDisk> disk;
    // The full-disk case mounts a small file system for the home folder through SmallDisk, and
    // skips where the machine refuses.
    if (place == "full disk") {
        disk = std::make_unique<SmallDisk>(m_home->path(), 1024);
        if (!disk->mounted())
            QSKIP("this machine allows no small file system to be mounted");
    }
    // Every case except the folder store first creates a real store holding three rows, so the end
    // of the test can prove they survive.
    if (place == "folder store") {
        QVERIFY(QDir().mkpath(path));
    } else {
        DbConnection connection;
        // openStore reports success with an empty error text.
        QCOMPARE(SourceStore::openStore(connection, path), QString());
        connection.Close();
        addRows(3);
    }
    {
        // This inner scope holds the read-only lock over the whole start-up and shutdown. The
        // window is gone before the lock is lifted.
        std::unique_ptr<ReadOnlyPlace> locked;
        if (place.startsWith("read-only")) {
            locked = std::make_unique<ReadOnlyPlace>(place == "read-only folder" ? m_home->path() : path);
            if (!locked->readOnly())
                QSKIP("this machine allows no read-only mount, and permission bits do not stop root");
        }
        if (disk)
            QVERIFY(disk->fill());
        MainWindow window(&m_prompts);
        QCOMPARE(window.StartUp(), started);
        QCOMPARE(m_prompts.shownMessages.size(), 1);
        QVERIFY2(m_prompts.shownMessages[0].contains(reason), qPrintable(m_prompts.shownMessages[0]));
        // QTRY_COMPARE polls until the grid has loaded its three rows or the timeout passes.
        if (started)
            QTRY_COMPARE(window.grid()->rowCount(), 3);
        window.ShutDown();
    }
    // With the lock and the window gone, the disk must empty again and the store must still hold
    // its three rows. A folder in the store's place stays a folder.
    if (disk)
        QVERIFY(disk->empty());
    if (place == "folder store") {
        QVERIFY(QFileInfo(path).isDir());
        return;
    }
    DbConnection connection;
    QCOMPARE(SourceStore::openStore(connection, path), QString());
    auto count = connection.Execute("SELECT count(*) FROM 电视直播源");
    QVERIFY(count && count->MoveFirst());
    QCOMPARE(count->GetFieldByIndex(0).toInt(), 3);
}

void TestMainWindow::jetStoreIsConvertedOnce()
{
    // A store from an older installation, in the Jet format: the window starts on its rows.
    const QString path = m_home->path() + "/节目源.mdb";
    // The fixture is a store in the older Jet format. The copy is given owner read and write, so
    // start-up can convert it.
    QVERIFY(QFile::copy(SHUXIA_JET_FIXTURE, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        MainWindow window(&m_prompts);
        QVERIFY(window.StartUp());
        QVERIFY(m_prompts.shownMessages.isEmpty());
        QCOMPARE(window.grid()->rowCount(), 8);
        // The sixth row carries id 7, so the conversion keeps the old ids instead of numbering the
        // rows afresh.
        QCOMPARE(window.grid()->row(5).record.id, 7);
        QVERIFY2(window.context().statusLine->text().contains("共转入节目源 8 条"),
                 qPrintable(window.context().statusLine->text()));
        window.ShutDown();
    }
    // A backup of the Jet file is kept under its own name. A second start neither converts again
    // nor writes a second backup.
    QVERIFY(QFile::exists(m_home->path() + "/节目源(Jet原文件备份).mdb"));
    MainWindow again(&m_prompts);
    QVERIFY(again.StartUp());
    QCOMPARE(again.grid()->rowCount(), 8);
    QVERIFY(!QFile::exists(m_home->path() + "/节目源(Jet原文件备份 2).mdb"));
}

void TestMainWindow::unreadableJetStoreIsKeptAndReported()
{
    const QString path = m_home->path() + "/节目源.mdb";
    QFile fixture(SHUXIA_JET_FIXTURE);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    // The fixture's first 10000 bytes form a Jet file cut short.
    const QByteArray cut = fixture.read(10000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(cut);
    file.close();

    MainWindow window(&m_prompts);
    QVERIFY(!window.StartUp());
    QCOMPARE(m_prompts.shownMessages.size(), 1);
    QVERIFY(m_prompts.shownMessages[0].startsWith(
        "数据库连接失败 请重新打开软件重试！(数据库失败程序是无法使用的。) 错误信息:"));
    // The message names the store file that failed.
    QVERIFY(m_prompts.shownMessages[0].contains("节目源.mdb"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), cut);
    // The cut file stays unchanged and is still the only file in the folder: no backup and no new
    // store were written.
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files), QStringList{"节目源.mdb"});
}

void TestMainWindow::windowCannotBeMaximised()
{
    MainWindow window(&m_prompts);
    QVERIFY(window.StartUp());
    // The window has a minimise button but no maximise button. Equal minimum and maximum sizes fix
    // it at 1045×589.
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(window.size(), QSize(1045, 589));
    QCOMPARE(window.minimumSize(), window.maximumSize());
}

void TestMainWindow::buttonsOpenTheirMenus()
{
    MainWindow window(&m_prompts);
    QVERIFY(window.StartUp());
    // The five command buttons are each 70×30, sitting 75 pixels apart at x 12, 87, 162, 237 and
    // 312, all at y 33.
    const QList<QPair<QString, QPoint>> places{{"导入/导出", {12, 33}},
                                               {"删除/过滤", {87, 33}},
                                               {"检测节目源", {162, 33}},
                                               {"功能设置", {237, 33}},
                                               {"刷新列表", {312, 33}}};
    for (const auto &[caption, place] : places) {
        QPushButton *button = window.commandBar()->button(caption);
        QVERIFY(button);
        QCOMPARE(button->geometry(), QRect(place, QSize(70, 30)));
    }
    QCOMPARE(window.commandBar()->groupBox()->geometry(), QRect(607, 15, 300, 50));
    // A press alone, not a full click, opens the button's menu.
    QTest::mousePress(window.commandBar()->button("功能设置"), Qt::LeftButton);
    QMenu *menu = window.commandBar()->currentMenu();
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), (QStringList{"导出格式设置", "检测信息设置", "播放设置"}));
    QTest::mouseRelease(window.commandBar()->button("功能设置"), Qt::LeftButton);
    // Menus are rebuilt at each opening.
    QTest::mousePress(window.commandBar()->button("导入/导出"), Qt::LeftButton);
    QCOMPARE(actionTexts(window.commandBar()->currentMenu()), (QStringList{"导入节目源", "-", "导出节目源"}));
    QTest::mouseRelease(window.commandBar()->button("导入/导出"), Qt::LeftButton);
}

void TestMainWindow::checkMenuFollowsRunState()
{
    MainWindow window(&m_prompts);
    QVERIFY(window.StartUp());
    // While idle, the check menu has six entries. Setting stopRequested to 0 marks a run as
    // active: the menu shrinks to the stop entry, and triggering that entry sets the flag to 1.
    window.commandBar()->ShowCommandMenu("检测节目源");
    QCOMPARE(window.commandBar()->currentMenu()->actions().size(), 6);
    window.context().checkState->stopRequested = 0; // a run is active
    window.commandBar()->ShowCommandMenu("检测节目源");
    QCOMPARE(actionTexts(window.commandBar()->currentMenu()), QStringList{"停止检测节目源"});
    window.commandBar()->currentMenu()->actions()[0]->trigger();
    QCOMPARE(window.context().checkState->stopRequested.load(), 1);
    // While a player is still alive after the stop request, the menu keeps only the stop entry.
    // Once playersAlive is 0, the six entries return.
    window.context().checkState->playersAlive = 1; // stopping, player not yet released
    window.commandBar()->ShowCommandMenu("检测节目源");
    QCOMPARE(window.commandBar()->currentMenu()->actions().size(), 1);
    window.context().checkState->playersAlive = 0;
    window.commandBar()->ShowCommandMenu("检测节目源");
    QCOMPARE(window.commandBar()->currentMenu()->actions().size(), 6);
}

void TestMainWindow::rowMenuOnlyOverDataRows()
{
    MainWindow window(&m_prompts);
    QVERIFY(window.StartUp());
    SourceGridView *view = window.gridView();
    // A right click over an empty grid, and later over the header, must open no menu.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(100, 10));
    QVERIFY(!window.commandBar()->currentMenu()); // empty grid: no menu

    addRows(3);
    // F5 reloads the grid from the store, so the rows written behind the window's back appear.
    QTest::keyClick(view, Qt::Key_F5);
    QCOMPARE(window.grid()->rowCount(), 3);
    QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::RightButton, {}, QPoint(100, 5));
    QVERIFY(!window.commandBar()->currentMenu()); // header: no menu
    const QRect second = view->visualRect(window.grid()->index(1, SourceGrid::NameColumn));
    // A right click on the second row opens the row menu and highlights only that row, given as
    // the range from 1 to 1.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, second.center());
    QVERIFY(window.commandBar()->currentMenu());
    QCOMPARE(actionTexts(window.commandBar()->currentMenu()).first(), QString("播放当前节目源"));
    QCOMPARE(view->highlightedRange(), std::make_optional(std::make_pair(1, 1)));
}

void TestMainWindow::tickAllInvertsEveryRow()
{
    {
        // The first window only creates the store, so addRows has a file to write into. It is
        // destroyed before the second window loads the three rows.
        MainWindow first(&m_prompts);
        QVERIFY(first.StartUp());
    }
    addRows(3);
    MainWindow window(&m_prompts);
    QVERIFY(window.StartUp());
    window.grid()->setTicked(0, true);
    // The select-all box inverts each row instead of ticking them all. Row 0, ticked before,
    // becomes unticked, while rows 1 and 2 become ticked.
    QTest::mouseClick(window.tickAllBox(), Qt::LeftButton);
    QCOMPARE(window.grid()->row(0).ticked, false);
    QCOMPARE(window.grid()->row(1).ticked, true);
    QCOMPARE(window.grid()->row(2).ticked, true);
    QCOMPARE(window.context().statusLine->text(), QString("选择项更改完成！"));
    QTest::mouseClick(window.tickAllBox(), Qt::LeftButton);
    QCOMPARE(window.grid()->row(0).ticked, true);
    QCOMPARE(window.grid()->row(1).ticked, false);
    // A reload unticks the select-all box.
    window.tickAllBox()->setChecked(true);
    window.KeyCommand(Qt::Key_F5);
    QVERIFY(!window.tickAllBox()->isChecked());
}

void TestMainWindow::settingsPageDefaults()
{
    // With default Settings and no ini file, each page's size and starting values are read from
    // its widgets by object name.
    Settings settings;
    const QString ini = m_home->path() + "/pz.ini";
    {
        SettingsWindow page(settings, ini, SettingsPage::Check);
        QCOMPARE(page.size(), QSize(200, 283));
        QCOMPARE(page.findChild<QLineEdit *>("编辑框5")->text(), QString("1"));
        QCOMPARE(page.findChild<QLineEdit *>("编辑框2")->text(), QString("30"));
        QCOMPARE(page.findChild<QLineEdit *>("编辑框3")->text(), QString("20"));
        QVERIFY(!page.findChild<QCheckBox *>("模式1_选择框1")->isChecked());
        QVERIFY(!page.findChild<QCheckBox *>("模式1_选择框2")->isChecked());
    }
    {
        SettingsWindow page(settings, ini, SettingsPage::ExportFormat);
        QCOMPARE(page.size(), QSize(136, 113));
        QCOMPARE(page.findChild<QLineEdit *>("编辑框1")->text(), QString(","));
        QVERIFY(page.findChild<QRadioButton *>("单选框1")->isChecked());
    }
    {
        SettingsWindow page(settings, ini, SettingsPage::Player);
        QCOMPARE(page.size(), QSize(544, 92));
        QVERIFY(page.findChild<QRadioButton *>("单选_VLC播放器")->isChecked());
        QCOMPARE(page.findChild<QLineEdit *>("编辑框4")->text(), QString());
        QVERIFY(!page.findChild<QCheckBox *>("选择框1")->isChecked());
    }
}

void TestMainWindow::openingAndClosingKeepsStoredValues()
{
    const QString ini = m_home->path() + "/pz.ini";
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file stores the waits in milliseconds, and an export suffix that matches neither radio
    // button on the format page.
    file.write("[检测设置]\r\n检测等待=2500\r\n长宽等待=1234\r\n[导出设置]\r\n后缀=m3u\r\n");
    file.close();
    Settings settings;
    loadSettings(settings, ini);
    for (SettingsPage page : {SettingsPage::Check, SettingsPage::ExportFormat, SettingsPage::Player}) {
        SettingsWindow window(settings, ini, page);
        if (page == SettingsPage::Check)
            QCOMPARE(window.findChild<QLineEdit *>("编辑框2")->text(), QString("2.5"));
        if (page == SettingsPage::ExportFormat) {
            QVERIFY(!window.findChild<QRadioButton *>("单选框1")->isChecked());
            QVERIFY(!window.findChild<QRadioButton *>("单选框2")->isChecked());
        }
        window.reject(); // closed by its title bar
    }
    // After three pages are closed without accepting, reading the file again gives the same
    // values. The colour the file never set reads as 15346453.
    Settings reread;
    loadSettings(reread, ini);
    QCOMPARE(reread.checkWaitMs.load(), 2500);
    QCOMPARE(reread.sizeWaitMs.load(), 1234);
    QCOMPARE(reread.exportSuffix.get(), QString("m3u"));
    QCOMPARE(reread.checkingColour.load(), 15346453);
}

void TestMainWindow::typedTextsAreStored()
{
    const QString ini = m_home->path() + "/pz.ini";
    Settings settings;
    {
        SettingsWindow window(settings, ini, SettingsPage::Check);
        // "abc" is no number and is stored as 0, while "7.5" seconds is stored as 7500 ms. Ticking
        // the second box stores showDelay 1.
        window.findChild<QLineEdit *>("编辑框2")->setText("abc");
        window.findChild<QLineEdit *>("编辑框3")->setText("7.5");
        window.findChild<QCheckBox *>("模式1_选择框2")->setChecked(true);
        window.findChild<QLineEdit *>("编辑框5")->setText("16");
        window.accept();
    }
    {
        SettingsWindow window(settings, ini, SettingsPage::ExportFormat);
        window.findChild<QLineEdit *>("编辑框1")->setText(" | ");
        // Choosing the second radio button stores the suffix "tv". The separator keeps its blanks
        // in the live settings.
        window.findChild<QRadioButton *>("单选框2")->setChecked(true);
        window.accept();
    }
    Settings reread;
    loadSettings(reread, ini);
    QCOMPARE(reread.checkWaitMs.load(), 0);
    QCOMPARE(reread.sizeWaitMs.load(), 7500);
    QCOMPARE(reread.showDelay.load(), 1);
    QCOMPARE(reread.checkJobs.load(), 16);
    QCOMPARE(reread.exportSuffix.get(), QString("tv"));
    QCOMPARE(settings.exportSeparator.get(), QString(" | "));
}

void TestMainWindow::droppedFilesReachTheHandler()
{
    MainWindow window(&m_prompts);
    QVERIFY(window.StartUp());
    QStringList received;
    // The window's drop handler is replaced by one that records the paths, so only the routing of
    // the drag and drop events is tested.
    window.context().filesDropped = [&](const QStringList &paths) { received = paths; };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.tv")});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &enter);
    // The enter event must be accepted, and the drop then delivers the local paths in their order.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &drop);
    QCOMPARE(received, (QStringList{"/tmp/a.txt", "/tmp/b.tv"}));
}

void TestMainWindow::runsTakeJobsFromSettings()
{
    MainWindow window(&m_prompts);
    QVERIFY(window.StartUp());
    // A second checkController call sees the job count change from 1 to 7 without a restart.
    QCOMPARE(checkController(window.context())->jobs(), 1);
    window.context().settings->checkJobs = 7; // as the settings window leaves it
    QCOMPARE(checkController(window.context())->jobs(), 7);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
