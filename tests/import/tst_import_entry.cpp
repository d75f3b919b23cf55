// Catches an entry point that opens 编码窗口 for the wrong files or drops, reads the file wrongly,
// forgets the combo-box rule of manual entry, or an import whose rows, count, status texts or
// closing reload do not arrive; also a second import that interleaves with the first.
#include "app/main_window.h"
#include "app_fixture.h"
#include "import/text_import.h"
#include "import/ui/encoding_window.h"
#include "import/ui/import_commands.h"
#include "import/ui/import_controller.h"
#include "store/ui/grid_reload.h"

#include "status_recorder.h"
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>

#include <QtTest>

namespace {

// The program-wide objects that the import works with, on a fresh store, with a main window.
struct Program : AppFixture
{
    // Parent for the encoding window. window() finds the window among its children.
    QWidget mainWindow;
    // Checks the grid model's signals and rules throughout each test and fails through QtTest.
    QAbstractItemModelTester tester{grid.get(), QAbstractItemModelTester::FailureReportingMode::QtTest};

    Program()
    {
        // The import reads the main window and the reload action from the shared context. The
        // reload is wired to the real grid reload.
        context.mainWindow = &mainWindow;
        context.reloadGrid = [this] { ReloadSourceGrid(context); };
    }

    EncodingWindow *window() const { return mainWindow.findChild<EncodingWindow *>(); }
    // Writes the bytes under the store's folder. It returns an empty path when the file cannot be
    // written in full, and callers check for that.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = store.dir.path() + u'/' + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }
};

// Three sources with CR LF, CR and LF line ends.
const QByteArray kUtf8List =
    QStringLiteral("CCTV-1,http://h/1\r\n湖南卫视rtp://h/2\r#EXTM3U\n😀台,https://h/3").toUtf8();

// The edit box shows every line end as one LF.
QString shown(QString text)
{
    // CR LF is replaced first, so it becomes one LF rather than two.
    return text.replace("\r\n", "\n").replace(u'\r', u'\n');
}

void confirm(EncodingWindow *window)
{
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
}

} // namespace

class TestImportEntry : public QObject
{
    Q_OBJECT
private slots:
    void fileCommandOpensWindowWithTheFile();
    void fileCommandRoads_data();
    void fileCommandRoads();
    void unreadableFileOpensEmptyWindow();
    void manualEntry();
    void drops_data();
    void drops();
    void secondOpenReplacesTheWindow();
    void importEndsInStoreAndGrid();
    void secondImportWaitsForTheFirst();
    void reloadWaitsForProbePlayer();
    void mainWindowDropAndMenuReachImport();
};

void TestImportEntry::fileCommandOpensWindowWithTheFile()
{
    Program p;
    // Registers the import commands, so running a command id reaches the controller.
    registerImportCommands(p.context);
    const QString path = p.writeFile("list.txt", kUtf8List);
    // Scripted answer for the next open-file dialog.
    p.prompts.openFileAnswers << path;
    p.context.commands.run(CommandId::ImportChooseFile);

    // The plain dialog: no title, no filter.
    QCOMPARE(p.prompts.askedQuestions, (QStringList{"|"}));
    EncodingWindow *window = p.window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->comboBox()->isEnabled());
    // A chosen file opens with the combo box enabled and shows the ANSI view. The first step click
    // shows UTF-8.
    QCOMPARE(window->editBox()->toPlainText(), shown(AnsiView(kUtf8List)));
    QTest::mouseClick(window->stepButton(), Qt::LeftButton);
    QCOMPARE(window->editBox()->toPlainText(), shown(QString::fromUtf8(kUtf8List)));
}

// Each row gives a file name, whether an encoding window opens, and whether the path goes to the
// exchange import instead.
void TestImportEntry::fileCommandRoads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("exchange");
    QTest::newRow("txt") << "a.txt" << true << false;
    // The extension check ignores case.
    QTest::newRow("upper TV") << "A.TV" << true << false;
    QTest::newRow("lsx") << "a.lsx" << false << true;
    QTest::newRow("m3u playlist") << "a.m3u" << true << false;
    QTest::newRow("other") << "a.json" << false << false;
    QTest::newRow("no extension") << "list" << false << false;
    // An empty answer stands for a cancelled dialog, and nothing opens.
    QTest::newRow("cancelled") << "" << false << false;
}

void TestImportEntry::fileCommandRoads()
{
    QFETCH(QString, name);
    QFETCH(bool, window);
    QFETCH(bool, exchange);
    Program p;
    ImportController controller(p.context);
    QStringList exchanged;
    controller.setExchangeImport([&](const QString &path) { exchanged << path; });
    const QString path = name.isEmpty() ? QString() : p.writeFile(name, kUtf8List);
    p.prompts.openFileAnswers << path;
    controller.ChooseFileCommand();
    QCOMPARE(p.window() != nullptr, window);
    QCOMPARE(exchanged, exchange ? QStringList{path} : QStringList());
    // The pending bytes hold the whole file only when a window opens; otherwise they stay empty.
    QCOMPARE(controller.pendingBytes().bytes(), window ? kUtf8List : QByteArray());
    // No route, not even an unknown extension, shows a message.
    QVERIFY(p.prompts.shownMessages.isEmpty());
}

void TestImportEntry::unreadableFileOpensEmptyWindow()
{
    Program p;
    ImportController controller(p.context);
    // The old bytes must be dropped, not kept, when the new file cannot be read.
    controller.pendingBytes().set("old bytes");
    // A missing file and a folder both open the window with empty text.
    controller.ImportChosenFile(p.store.dir.path() + "/gone.txt");
    QVERIFY(p.window());
    QCOMPARE(p.window()->editBox()->toPlainText(), "");

    QVERIFY(QDir(p.store.dir.path()).mkdir("folder.txt"));
    controller.ImportChosenFile(p.store.dir.path() + "/folder.txt");
    QVERIFY(p.window());
    QCOMPARE(p.window()->editBox()->toPlainText(), "");
    QVERIFY(controller.pendingBytes().isEmpty());
}

void TestImportEntry::manualEntry()
{
    Program p;
    registerImportCommands(p.context);
    p.context.commands.run(CommandId::ImportManual);
    EncodingWindow *window = p.window();
    QVERIFY(window);
    // Manual entry opens with the combo box disabled and empty text.
    QVERIFY(!window->comboBox()->isEnabled());
    QCOMPARE(window->editBox()->toPlainText(), "");

    // A preview closed by its title bar leaves its bytes for the next manual entry.
    const QString path = p.writeFile("a.txt", "A,http://h/a");
    p.prompts.openFileAnswers << path;
    p.context.commands.run(CommandId::ImportChooseFile);
    QVERIFY(p.window()->comboBox()->isEnabled());
    QPointer<EncodingWindow> preview = p.window();
    preview->close();
    // close deletes the window later, so the test waits until it is gone.
    QTRY_VERIFY(preview.isNull());
    p.context.commands.run(CommandId::ImportManual);
    QVERIFY(!p.window()->comboBox()->isEnabled());
    // Manual entry then shows the bytes the preview left behind as its text.
    QCOMPARE(p.window()->editBox()->toPlainText(), "A,http://h/a");

    // Typed sources go to the store.
    p.window()->editBox()->setPlainText("手动1,http://m/1\n手动2 rtmp://m/2");
    confirm(p.window());
    QTRY_COMPARE(p.grid->rowCount(), 2);
    QCOMPARE(p.grid->row(1).record.name, "手动2 ");
    QCOMPARE(p.grid->row(1).record.url, "rtmp://m/2");
}

void TestImportEntry::drops_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("exchange");
    QTest::newRow("one txt") << QStringList{"a.txt"} << true << false;
    QTest::newRow("one upper TV") << QStringList{"list.Tv"} << true << false;
    // More than one file opens nothing, even when both are txt.
    QTest::newRow("two txt") << QStringList{"a.txt", "b.txt"} << false << false;
    QTest::newRow("txt and lsx") << QStringList{"a.txt", "b.lsx"} << false << false;
    QTest::newRow("one lsx") << QStringList{"a.LSX"} << false << true;
    QTest::newRow("no dot") << QStringList{"list"} << false << false;
    // The dot sits in the folder name, not the file name, so the file has no extension.
    QTest::newRow("dot only in folder") << QStringList{"a.b/list"} << false << false;
    QTest::newRow("one m3u8 playlist") << QStringList{"a.M3U8"} << true << false;
    QTest::newRow("other") << QStringList{"a.json"} << false << false;
}

void TestImportEntry::drops()
{
    QFETCH(QStringList, names);
    QFETCH(bool, window);
    QFETCH(bool, exchange);
    Program p;
    ImportController controller(p.context);
    QStringList exchanged;
    controller.setExchangeImport([&](const QString &path) { exchanged << path; });
    QStringList paths;
    for (const QString &name : names) {
        if (name.contains(u'/'))
            QVERIFY(QDir(p.store.dir.path()).mkpath(name.section(u'/', 0, -2)));
        paths << p.writeFile(name, kUtf8List);
        QVERIFY(!paths.last().isEmpty());
    }
    controller.FilesDropped(paths);
    QCOMPARE(p.window() != nullptr, window);
    if (window)
        QCOMPARE(p.window()->editBox()->toPlainText(), shown(AnsiView(kUtf8List)));
    QCOMPARE(exchanged, exchange ? paths : QStringList());
}

void TestImportEntry::secondOpenReplacesTheWindow()
{
    Program p;
    ImportController controller(p.context);
    controller.ImportChosenFile(p.writeFile("a.txt", "A,http://h/a"));
    QPointer<EncodingWindow> first = controller.encodingWindow();
    controller.ImportChosenFile(p.writeFile("b.txt", "B,http://h/b"));
    QVERIFY(first.isNull());
    QCOMPARE(p.mainWindow.findChildren<EncodingWindow *>().size(), 1);
    QCOMPARE(p.window()->editBox()->toPlainText(), "B,http://h/b");
}

void TestImportEntry::importEndsInStoreAndGrid()
{
    Program p;
    // One existing row with status 有效, which must remain as row 0 after the import.
    p.store.add({{"旧", "http://old/", "有效"}});
    StatusRecorder recorder(p.status);
    // A fixed clock, so the new rows' add time reads 2014年7月6日9时.
    ImportController controller(p.context,
                                [] { return QDateTime(QDate(2014, 7, 6), QTime(9, 0, 0)).toMSecsSinceEpoch(); });
    controller.FilesDropped({p.writeFile("list.txt", kUtf8List)});
    EncodingWindow *window = controller.encodingWindow();
    // Steps to UTF-8 before confirming, so the names arrive intact.
    QTest::mouseClick(window->stepButton(), Qt::LeftButton);
    confirm(window);

    // One old row and three new ones make four.
    QTRY_COMPARE(p.grid->rowCount(), 4);
    QTRY_VERIFY(p.status.text().startsWith("数据载入完毕！ 共载入节目源:4条"));
    QVERIFY(!controller.encodingWindow());
    const QStringList names{p.grid->row(1).record.name, p.grid->row(2).record.name, p.grid->row(3).record.name};
    const QStringList urls{p.grid->row(1).record.url, p.grid->row(2).record.url, p.grid->row(3).record.url};
    QCOMPARE(names, (QStringList{"CCTV-1", "湖南卫视", "😀台"}));
    QCOMPARE(urls, (QStringList{"http://h/1", "rtp://h/2", "https://h/3"}));
    QCOMPARE(p.grid->row(3).record.addTime, "2014年7月6日9时");
    QCOMPARE(p.grid->row(0).record.status, "有效");
    QCOMPARE(p.store.count(), 4);

    const QStringList texts = recorder.texts();
    // Right after kImporting come the finished text with the count 3 and then the reload's
    // clearing text.
    const qsizetype importing = texts.indexOf(ImportTexts::kImporting);
    QVERIFY(importing >= 0);
    QCOMPARE(texts.value(importing + 1), "节目源导入完毕！ 共导入:3条 正在刷新列表...");
    QCOMPARE(texts.value(importing + 2), "清理列表中...");
    QVERIFY(controller.pendingBytes().isEmpty());
}

void TestImportEntry::secondImportWaitsForTheFirst()
{
    Program p;
    ImportController controller(p.context);
    QString big;
    // 200000 lines keep the first import running long enough that the second confirmation arrives
    // while it is busy.
    for (int i = 0; i < 200000; ++i)
        big += QString("频道%1,http://big/%1\n").arg(i);
    controller.ManualEntryCommand();
    controller.encodingWindow()->editBox()->setPlainText(big);
    confirm(controller.encodingWindow());
    controller.ManualEntryCommand();
    controller.encodingWindow()->editBox()->setPlainText("后来,http://late/1");
    confirm(controller.encodingWindow());
    // The second confirmation is taken while the first import runs, and the controller still
    // reports busy.
    QVERIFY(controller.importBusy());

    QTRY_VERIFY_WITH_TIMEOUT(!controller.importBusy(), 60000);
    // 200000 rows from the first import plus one from the second.
    QTRY_COMPARE_WITH_TIMEOUT(p.grid->rowCount(), 200001, 30000);
    // The later import's row comes after every row of the first.
    QCOMPARE(p.grid->row(200000).record.name, "后来");
    QCOMPARE(p.grid->row(199999).record.name, "频道199999");
}

void TestImportEntry::reloadWaitsForProbePlayer()
{
    Program p;
    ImportController controller(p.context);
    // One probe player still alive must hold back the grid reload after the import.
    p.checkState.playersAlive = 1;
    controller.ManualEntryCommand();
    controller.encodingWindow()->editBox()->setPlainText("A,http://h/a");
    confirm(controller.encodingWindow());
    // The finished text appears and the store holds the row, but the grid stays empty until a
    // reload runs with no players alive.
    QTRY_VERIFY(p.status.text() == ImportTexts::finished(1));
    QTRY_VERIFY(!controller.importBusy());
    QCoreApplication::processEvents();
    QCOMPARE(p.store.count(), 1);
    QCOMPARE(p.grid->rowCount(), 0);
    p.checkState.playersAlive = 0;
    // Calling the reload directly now fills the grid.
    p.context.reloadGrid();
    QCOMPARE(p.grid->rowCount(), 1);
}

void TestImportEntry::mainWindowDropAndMenuReachImport()
{
    QTemporaryDir home;
    // Points the program's home at the temporary folder, so startup uses a fresh store.
    qputenv("SHUXIA_HOME", home.path().toUtf8());
    ScriptedPrompts prompts;
    MainWindow mainWindow(&prompts);
    // StartUp must succeed before any events are sent.
    QVERIFY(mainWindow.StartUp());

    QString path = home.path() + "/拖放.txt";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kUtf8List);
    }
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // The drag enter comes first, so the main window accepts the drop that follows.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&mainWindow, &enter);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&mainWindow, &drop);

    auto *window = mainWindow.findChild<EncodingWindow *>();
    QVERIFY(window);
    QVERIFY(window->comboBox()->isEnabled());
    QTest::mouseClick(window->stepButton(), Qt::LeftButton);
    confirm(window);
    // The three sources of kUtf8List reach the fresh store's grid.
    QTRY_COMPARE(mainWindow.grid()->rowCount(), 3);

    // Manual entry run through the main window's commands opens with the combo box disabled.
    mainWindow.context().commands.run(CommandId::ImportManual);
    window = mainWindow.findChild<EncodingWindow *>();
    QVERIFY(window);
    QVERIFY(!window->comboBox()->isEnabled());
}

QTEST_MAIN(TestImportEntry)
#include "tst_import_entry.moc"
