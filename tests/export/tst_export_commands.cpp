// Catches an export command that skips or misnames the save dialog, writes after Cancel, reads
// the grid after the command started instead of its rows at that moment, or wires a menu item to
// the wrong filter or the wrong list form.
#include "base/settings.h"
#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "export/ui/export_commands.h"
#include "scripted_prompts.h"
#include "store/ui/source_grid.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

SourceRow makeRow(qint64 id, const QString &name, const QString &status, bool ticked)
{
    SourceRow row;
    row.record.id = id;
    row.record.name = name;
    row.record.url = QStringLiteral("http://127.0.0.1/") + QString::number(id);
    row.record.status = status;
    row.ticked = ticked;
    return row;
}

// A missing file reads as "<missing>" instead of empty, so the failure output shows that the file
// was never written.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestExportCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cancelledDialogWritesNothing();
    void workerWritesRowsAsTheyWereAtStart();
    void menuItemsTakeTheirRows_data();
    void menuItemsTakeTheirRows();
    void playlistItemsTakeTheirRowsAndForm_data();
    void playlistItemsTakeTheirRowsAndForm();

private:
    // The status line outlives every worker a test starts.
    StatusLine m_status;
    // init rebuilds these fixtures before every test and every data row, so no test sees another
    // test's grid, settings or scripted answers.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<SourceGrid> m_grid;
    // The tester checks the grid's model rules on each change and reports any breach as a QtTest
    // failure.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // The context holds raw pointers to the members above, so init resets it after rebuilding
    // them.
    AppContext m_context;
};

void TestExportCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<Settings>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_grid = std::make_unique<SourceGrid>(*m_settings);
    m_tester = std::make_unique<QAbstractItemModelTester>(m_grid.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Going by the expectations below, the valid filter takes only 甲 and the failed filter takes
    // only 乙, so 超时 counts as neither. 乙 and 丙 are the ticked rows.
    m_grid->replaceRows({
        makeRow(3, QStringLiteral("甲"), QStringLiteral("有效 88MS"), false),
        makeRow(7, QStringLiteral("乙"), QStringLiteral("失效"), true),
        makeRow(9, QStringLiteral("丙"), QStringLiteral("超时"), true),
    });
    // The status line outlives every test, so its text is cleared here.
    m_status.setText(QString());
    m_context = AppContext();
    m_context.settings = m_settings.get();
    m_context.statusLine = &m_status;
    m_context.prompts = m_prompts.get();
    m_context.grid = m_grid.get();
}

void TestExportCommands::cleanup()
{
    // The tester goes first so it never watches a destroyed model. The grid goes next so it never
    // outlives the Settings it was built from when init replaces them.
    m_tester.reset();
    m_grid.reset();
}

void TestExportCommands::cancelledDialogWritesNothing()
{
    // No save answer is queued, so the dialog counts as cancelled. No thread may start, the status
    // must stay empty and no file may appear. askedQuestions records the filter the dialog was
    // opened with.
    QCOMPARE(StartTextExport(m_context, ExportRowFilter::All), nullptr);
    QCOMPARE(m_prompts->askedQuestions, QStringList({QStringLiteral("|导出|*.txt;*.tv")}));
    QCOMPARE(m_status.text(), QString());
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestExportCommands::workerWritesRowsAsTheyWereAtStart()
{
    m_settings->exportSeparator.set(QStringLiteral("$$"));
    m_settings->exportSuffix.set(QStringLiteral("tv"));
    // The answer has no extension, so the export adds the configured suffix and the file is
    // list.tv.
    m_prompts->saveFileAnswers << m_dir->filePath(QStringLiteral("list"));

    QPointer<QThread> worker = StartTextExport(m_context, ExportRowFilter::All);
    QVERIFY(worker);
    // Changes after the command started do not reach the file.
    m_grid->clear();
    m_settings->exportSeparator.set(QStringLiteral(","));
    // The guard skips the wait when no thread was returned, and QVERIFY(worker) above has already
    // failed in that case.
    if (worker)
        QVERIFY(worker->wait(30000));

    // The text export writes the UTF-8 byte order mark first and ends each row with CRLF.
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("list.tv"))),
             QByteArray("\xEF\xBB\xBF")
                 + QStringLiteral("甲$$http://127.0.0.1/3\r\n乙$$http://127.0.0.1/7\r\n丙$$http://127.0.0.1/9\r\n")
                       .toUtf8());
    QCOMPARE(m_status.text(), TextExport::kSucceeded);
}

void TestExportCommands::menuItemsTakeTheirRows_data()
{
    QTest::addColumn<CommandId>("command");
    QTest::addColumn<QString>("expected");
    QTest::newRow("valid") << CommandId::ExportValid << QStringLiteral("甲,http://127.0.0.1/3\r\n");
    QTest::newRow("all") << CommandId::ExportAll
                         << QStringLiteral(
                                "甲,http://127.0.0.1/3\r\n乙,http://127.0.0.1/7\r\n丙,http://127.0.0.1/9\r\n");
    QTest::newRow("ticked") << CommandId::ExportTicked
                            << QStringLiteral("乙,http://127.0.0.1/7\r\n丙,http://127.0.0.1/9\r\n");
    QTest::newRow("failed") << CommandId::ExportFailed << QStringLiteral("乙,http://127.0.0.1/7\r\n");
}

void TestExportCommands::menuItemsTakeTheirRows()
{
    QFETCH(CommandId, command);
    QFETCH(QString, expected);
    // The context is rebuilt for each data row, so the commands are registered again each time.
    registerExportCommands(m_context);
    m_prompts->saveFileAnswers << m_dir->filePath(QStringLiteral("out.txt"));
    m_context.commands.run(command);
    // The command finishes on another thread, so the status is polled for up to 30 seconds before
    // the file is read. The fresh Settings give the comma separator.
    QTRY_COMPARE_WITH_TIMEOUT(m_status.text(), TextExport::kSucceeded, 30000);
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("out.txt"))), QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
}

void TestExportCommands::playlistItemsTakeTheirRowsAndForm_data()
{
    QTest::addColumn<CommandId>("command");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    const QString m3u = QStringLiteral("|M3U播放列表|*.m3u;*.m3u8");
    const QString tvBox = QStringLiteral("|TVBox列表|*.txt");
    QTest::newRow("m3u valid") << CommandId::ExportM3uValid << m3u << "out.m3u"
                               << "#EXTM3U\n#EXTINF:-1 group-title=\"央视\",甲\nhttp://127.0.0.1/3\n";
    QTest::newRow("m3u all") << CommandId::ExportM3uAll << m3u << "out.m3u"
                             << "#EXTM3U\n#EXTINF:-1 group-title=\"央视\",甲\nhttp://127.0.0.1/3\n#EXTINF:-1,乙\n"
                                "http://127.0.0.1/7\n#EXTINF:-1,丙\nhttp://127.0.0.1/9\n";
    QTest::newRow("m3u ticked") << CommandId::ExportM3uTicked << m3u << "out.m3u"
                                << "#EXTM3U\n#EXTINF:-1,乙\nhttp://127.0.0.1/7\n#EXTINF:-1,丙\nhttp://127.0.0.1/9\n";
    QTest::newRow("tvbox valid") << CommandId::ExportTvBoxValid << tvBox << "out.txt"
                                 << "央视,#genre#\n甲,http://127.0.0.1/3\n";
    QTest::newRow("tvbox all")
        << CommandId::ExportTvBoxAll << tvBox << "out.txt"
        << "乙,http://127.0.0.1/7\n丙,http://127.0.0.1/9\n\n央视,#genre#\n甲,http://127.0.0.1/3\n";
    QTest::newRow("tvbox ticked") << CommandId::ExportTvBoxTicked << tvBox << "out.txt"
                                  << "乙,http://127.0.0.1/7\n丙,http://127.0.0.1/9\n";
}

void TestExportCommands::playlistItemsTakeTheirRowsAndForm()
{
    QFETCH(CommandId, command);
    QFETCH(QString, filter);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    std::vector<SourceRow> rows = m_grid->rows();
    // Only 甲 gets a group. M3U shows it as a group-title attribute. TVBox writes the rows without
    // a group first, then a blank line, then a 央视,#genre# heading over its grouped rows.
    rows[0].record.setGroup(QStringLiteral("央视"));
    m_grid->replaceRows(rows);
    registerExportCommands(m_context);
    // The answer has no extension, so the expected file name in each row gives the extension the
    // command adds. Unlike the text export, these lists carry no byte order mark.
    m_prompts->saveFileAnswers << m_dir->filePath(QStringLiteral("out"));
    m_context.commands.run(command);
    QTRY_COMPARE_WITH_TIMEOUT(m_status.text(), TextExport::kSucceeded, 30000);
    QCOMPARE(m_prompts->askedQuestions, QStringList{filter});
    QCOMPARE(readFile(m_dir->filePath(file)), expected.toUtf8());
}

QTEST_GUILESS_MAIN(TestExportCommands)
#include "tst_export_commands.moc"
