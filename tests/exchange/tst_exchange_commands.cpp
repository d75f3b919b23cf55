// Catches exchange commands that skip the save dialog, write other rows than the menu item names,
// import on the UI thread or before the text imports started earlier, append rows to the grid
// before the store has them, lose their colours or new IDs, or drop a failure without a message.
#include "base/settings.h"
#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "exchange/exchange_texts.h"
#include "exchange/ui/exchange_commands.h"
#include "exchange_fixtures.h"
#include "import/ui/import_commands.h"
#include "scripted_prompts.h"
#include "store/check_status.h"
#include "store/ui/source_grid.h"
#include "temp_store.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QtTest>

using namespace ExchangeFixtures;

// Each test runs against a real store, grid and window, with the import and exchange commands
// registered on a fresh context. init builds all of these and cleanup tears them down.
class TestExchangeCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cancelledDialogWritesNothing();
    void menuItemsWriteTheirRows_data();
    void menuItemsWriteTheirRows();
    void droppedFileAppendsRowsWithNewIdsAndColours();
    void importWaitsForTheTextImportBeforeIt();
    void unreadableFileShowsTheReason();
    void reloadBeforeTheAppendShowsRowsOnce();

private:
    void loadGrid();

    StatusLine m_status;
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<QWidget> m_window;
    QCheckBox *m_tickAll = nullptr;
    std::unique_ptr<SourceGrid> m_grid;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<AppContext> m_context;
};

// The store starts with three rows whose statuses are valid, failed and timed out. The ticked-rows
// and valid-rows exports select from these rows.
void TestExchangeCommands::init()
{
    m_store = std::make_unique<TempStore>();
    m_store->add({{QStringLiteral("甲"), QStringLiteral("http://127.0.0.1/1"), QStringLiteral("有效 88MS")},
                  {QStringLiteral("乙"), QStringLiteral("http://127.0.0.1/2"), QStringLiteral("失效")},
                  {QStringLiteral("丙"), QStringLiteral("http://127.0.0.1/3"), QStringLiteral("超时")}});
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<Settings>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_window = std::make_unique<QWidget>();
    // The box belongs to the main window and is not handed to the context. Only its object name
    // and parent tie it to the commands, and the drop test expects it to be cleared.
    m_tickAll = new QCheckBox(m_window.get());
    m_tickAll->setObjectName(QStringLiteral("表格_选择框1"));
    m_grid = std::make_unique<SourceGrid>(*m_settings);
    // The tester checks every change the grid makes against the item-model rules and reports a
    // broken rule as a test failure.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_grid.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    loadGrid();
    // The status text is cleared, so the tests that expect no status message start from an empty
    // one.
    m_status.setText(QString());
    m_context = std::make_unique<AppContext>();
    m_context->settings = m_settings.get();
    m_context->statusLine = &m_status;
    m_context->prompts = m_prompts.get();
    m_context->grid = m_grid.get();
    m_context->mainWindow = m_window.get();
    m_context->storePath = m_store->path;
    m_context->mainConnection = &m_store->connection;
    // The reload reads every row back from the store into the grid, the same path the test's
    // loadGrid uses.
    m_context->reloadGrid = [this] { loadGrid(); };
    registerImportCommands(*m_context);
    registerExchangeCommands(*m_context);
}

void TestExchangeCommands::cleanup()
{
    // The import worker ends with the commands that hold it.
    m_context.reset();
    // The tester is dropped before the grid it watches. The other members are replaced by the next
    // init.
    m_tester.reset();
    m_grid.reset();
    m_window.reset();
}

void TestExchangeCommands::loadGrid()
{
    std::vector<SourceRow> rows;
    // A failing read returns only from this helper and leaves the grid as it was.
    QVERIFY(SourceStore::readAll(m_store->connection, rows));
    m_grid->replaceRows(std::move(rows));
}

void TestExchangeCommands::cancelledDialogWritesNothing()
{
    // No save answer is queued, so the save dialog is taken as cancelled and no export object is
    // returned.
    QCOMPARE(StartExchangeExport(*m_context, ExportRowFilter::All), nullptr);
    // The scripted prompts record the save dialog's question with its title and filter. Exactly
    // one question proves the dialog was shown once.
    QCOMPARE(m_prompts->askedQuestions, QStringList{QStringLiteral("|导出|*.txt;*.tv")});
    QVERIFY(QDir(m_dir->path()).isEmpty());
    QCOMPARE(m_status.text(), QString());
}

void TestExchangeCommands::menuItemsWriteTheirRows_data()
{
    QTest::addColumn<CommandId>("command");
    QTest::addColumn<QStringList>("names");
    // Only 甲's status starts with the valid text, so the valid-rows export writes that one name.
    QTest::newRow("valid") << CommandId::ExchangeExportValid << QStringList{QStringLiteral("甲")};
    QTest::newRow("all") << CommandId::ExchangeExportAll
                         << QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    QTest::newRow("ticked rows 1 and 3") << CommandId::ExchangeExportTicked
                                         << QStringList{QStringLiteral("甲"), QStringLiteral("丙")};
}

void TestExchangeCommands::menuItemsWriteTheirRows()
{
    QFETCH(CommandId, command);
    QFETCH(QStringList, names);
    // Rows 0 and 2 are ticked for every data row, but only the ticked-rows command reads the
    // ticks.
    m_grid->setTicked(0, true);
    m_grid->setTicked(2, true);
    // The chosen name keeps its ".txt", and the export adds ".LSX" after it, so the file to read
    // back is "out.txt.LSX".
    m_prompts->saveFileAnswers << m_dir->filePath(QStringLiteral("out.txt"));
    m_context->commands.run(command);
    // The export finishes off the UI thread, so the test waits up to 30 seconds for the success
    // text.
    QTRY_COMPARE_WITH_TIMEOUT(m_status.text(), ExchangeTexts::kExportSucceeded, 30000);
    const std::vector<FileRow> rows = readRows(m_dir->filePath(QStringLiteral("out.txt.LSX")));
    QStringList written;
    for (size_t i = 0; i < rows.size(); ++i) {
        // IDs in the file count from 1 whatever the store's IDs were. For example, ticked store
        // rows 1 and 3 are written with IDs 1 and 2.
        QCOMPARE(rows[i].id, qint64(i + 1));
        written << rows[i].name.value_or(QString());
    }
    QCOMPARE(written, names);
    // The status text is written in full, including the time after "有效".
    QCOMPARE(rows.front().status, QStringLiteral("有效 88MS"));
}

void TestExchangeCommands::droppedFileAppendsRowsWithNewIdsAndColours()
{
    // The chosen name "all" becomes "all.LSX", which is the path dropped below.
    m_prompts->saveFileAnswers << m_dir->filePath(QStringLiteral("all"));
    m_context->commands.run(CommandId::ExchangeExportAll);
    QTRY_COMPARE_WITH_TIMEOUT(m_status.text(), ExchangeTexts::kExportSucceeded, 30000);
    // The tick-all box is checked before the drop, so the test can show that appending rows clears
    // it.
    m_tickAll->setChecked(true);

    // The window's drop: the one path goes to the exchange import.
    m_context->filesDropped({m_dir->filePath(QStringLiteral("all.LSX"))});
    // The three imported rows are appended after the three already in the grid.
    QTRY_COMPARE_WITH_TIMEOUT(m_grid->rowCount(), 6, 30000);
    for (int r = 3; r < 6; ++r) {
        const SourceRow &row = m_grid->row(r);
        // The store already used IDs 1 to 3, so grid row r gets ID r + 1. For example, row 3 gets
        // ID 4.
        QCOMPARE(row.record.id, qint64(r + 1));
        QCOMPARE(row.record.name, m_grid->row(r - 3).record.name);
        QCOMPARE(row.record.status, m_grid->row(r - 3).record.status);
        // Each appended row's colour is worked out again from its own status and the current
        // settings.
        QCOMPARE(row.colour, CheckStatus::rowColour(row.record.status, *m_settings));
    }
    // Rows 3 and 4 carry "有效 88MS" and "失效", so different colours show that the colour is chosen
    // per row.
    QVERIFY(m_grid->row(3).colour != m_grid->row(4).colour);
    QVERIFY(!m_tickAll->isChecked());
    QCOMPARE(m_store->count(), 6);
    // The status line counts only the 3 rows loaded from the file, not the 6 now in the grid.
    QVERIFY(m_status.text().startsWith(QStringLiteral("数据载入完毕！ 共载入节目源:3条  耗时:")));
    QVERIFY(m_prompts->shownMessages.isEmpty());
}

void TestExchangeCommands::importWaitsForTheTextImportBeforeIt()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("one.LSX"));
    QVERIFY(SourceStore::writeTemplate(file));
    execute(file, "INSERT INTO 电视直播源 (节目名称, 直播地址) VALUES ('来自文件', 'http://127.0.0.1/f')");

    // A job holds the worker until the test lets it go; the exchange import queues behind it.
    std::atomic<bool> release{false};
    // This flag starts true, so if the blocking job never starts within the wait below, the check
    // that follows fails.
    std::atomic<bool> uiThread{true};
    QThread *testThread = QThread::currentThread();
    // The job ignores its cancel flag. It records which thread it runs on and then waits to be
    // released.
    m_context->queueImportJob([&](const std::atomic<bool> &) {
        uiThread = QThread::currentThread() == testThread;
        while (!release)
            QThread::msleep(5);
        m_store->connection.Execute(QStringLiteral("SELECT 1")); // nothing stored by the blocker
    });
    // Nothing runs the exchange import until the blocking job returns, because it is queued behind
    // that job.
    m_context->exchangeImport(file);
    // qWait keeps processing events for 200 ms, which gives the worker time to start the blocking
    // job and gives any wrongly early append a chance to happen.
    QTest::qWait(200);
    QCOMPARE(m_grid->rowCount(), 3); // still waiting: the window is free meanwhile
    QVERIFY(!uiThread);
    release = true;
    // Once released, the queued import stores the file's single row, and the grid grows from 3
    // rows to 4.
    QTRY_COMPARE_WITH_TIMEOUT(m_grid->rowCount(), 4, 30000);
    QCOMPARE(m_grid->row(3).record.name, QStringLiteral("来自文件"));
}

void TestExchangeCommands::unreadableFileShowsTheReason()
{
    // The lower-case ".lsx" file holds plain text. The expected message shows that the general
    // open-file command still passes it to the exchange import.
    const QString path = m_dir->filePath(QStringLiteral("list.lsx"));
    QFile text(path);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("CCTV-1,http://127.0.0.1/1\r\n");
    text.close();
    // The store is fingerprinted before the import, so the test can show afterwards that a refused
    // file changes nothing.
    const QString before = storeFingerprint(m_store->path);

    m_prompts->openFileAnswers << path;
    m_context->commands.run(CommandId::ImportChooseFile);
    // The failure must reach the user as a message box, not only as status text.
    QTRY_COMPARE_WITH_TIMEOUT(m_prompts->shownMessages.size(), 1, 30000);
    const QString message = m_prompts->shownMessages.first();
    QVERIFY2(message.startsWith(ExchangeTexts::kOpenFailedPrefix), qPrintable(message));
    // The message must name the file and say that it is not a database file.
    QVERIFY2(message.contains(QStringLiteral("list.lsx")) && message.contains(QStringLiteral("不是数据库文件")),
             qPrintable(message));
    QCOMPARE(m_grid->rowCount(), 3);
    QCOMPARE(storeFingerprint(m_store->path), before);
}

void TestExchangeCommands::reloadBeforeTheAppendShowsRowsOnce()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("two.LSX"));
    QVERIFY(SourceStore::writeTemplate(file));
    execute(file, "INSERT INTO 电视直播源 (节目名称, 直播地址) VALUES ('一', 'http://127.0.0.1/a'), ('二', "
                  "'http://127.0.0.1/b')");
    // The import adds two rows to the store's three, so the store should reach five.
    m_context->exchangeImport(file);
    // The store has the rows; the grid's append waits in the event queue while F5 reloads.
    for (int waited = 0; m_store->count() < 5 && waited < 30000; waited += 10)
        QThread::msleep(10);
    QCOMPARE(m_store->count(), 5);
    loadGrid();
    // The reload already shows all five rows before the pending append runs.
    QCOMPARE(m_grid->rowCount(), 5);
    QTRY_VERIFY_WITH_TIMEOUT(m_status.text().startsWith(QStringLiteral("数据载入完毕")), 30000);
    // After the final status appears, a further 100 ms lets any late append run, and the count
    // must still be 5.
    QTest::qWait(100);
    QCOMPARE(m_grid->rowCount(), 5);
    QCOMPARE(m_grid->row(4).record.name, QStringLiteral("二"));
}

QTEST_MAIN(TestExchangeCommands)
#include "tst_exchange_commands.moc"
