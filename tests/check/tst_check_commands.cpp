// Catches check commands that leave the menu, the progress bar or the grid in the wrong state,
// put an outcome on another source after rows were deleted, lose a start made while a run ends,
// leave a reload held back by the run undone, or keep quiet about outcomes the store refused.
#include "base/ui/app_context.h"
#include "check/ui/check_commands.h"
#include "check/ui/check_controller.h"
#include "check_harness.h"
#include "peers/stream_peers.h"
#include "scripted_prompts.h"
#include "store/ui/grid_reload.h"
#include "store/ui/source_grid.h"

#include <QAbstractItemModelTester>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

class TestCheckCommands : public QObject
{
    Q_OBJECT
    StreamPeers m_peers;
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<StatusLine> m_status;
    std::unique_ptr<CheckState> m_state;
    std::unique_ptr<SourceGrid> m_grid;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<QProgressBar> m_progress;
    ScriptedPrompts m_prompts;
    std::unique_ptr<AppContext> m_context;

    QStringList checkMenu() const
    {
        MenuState state;
        state.checkIdle = m_state->idle();
        QStringList texts;
        for (const MenuEntry &entry : CommandMenu::build(CommandMenu::kCheck, state))
            texts << entry.text;
        return texts;
    }
    QString gridStatus(int row) const { return m_grid->row(row).record.status; }
    void fillGrid(const QList<std::tuple<QString, QString, QString>> &records)
    {
        m_store->add(records);
        m_grid->replaceRows(storeRows(*m_store));
    }

private slots:
    void initTestCase() { QVERIFY(m_peers.start()); }

    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_settings = std::make_unique<Settings>();
        useShortWaits(*m_settings, 30000);
        m_status = std::make_unique<StatusLine>();
        m_state = std::make_unique<CheckState>();
        m_state->stopRequested = 1;
        m_grid = std::make_unique<SourceGrid>(*m_settings);
        m_tester = std::make_unique<QAbstractItemModelTester>(m_grid.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_progress = std::make_unique<QProgressBar>();
        m_progress->hide();
        m_prompts.shownMessages.clear();
        m_context = std::make_unique<AppContext>();
        m_context->settings = m_settings.get();
        m_context->statusLine = m_status.get();
        m_context->mainConnection = &m_store->connection;
        m_context->storePath = m_store->path;
        m_context->checkState = m_state.get();
        m_context->prompts = &m_prompts;
        m_context->grid = m_grid.get();
        m_context->progressBar = m_progress.get();
        QVERIFY(initCheckEngine(*m_context));
        registerCheckCommands(*m_context);
    }
    void cleanup()
    {
        m_context->releaseEngine();
        m_tester.reset();
        m_grid.reset();
        m_context.reset();
    }

    void engineFailureIsShownOnce()
    {
        QVERIFY(m_prompts.shownMessages.isEmpty());
        QVERIFY(!initCheckEngine(*m_context, {QStringLiteral("--no-such-option-anywhere")}));
        QCOMPARE(m_prompts.shownMessages, QStringList{QStringLiteral("播放器初始化失败！")});
        // Without an engine a run still ends, every row failed.
        fillGrid({{QStringLiteral("甲"), m_peers.validTs(), QString()}});
        m_context->commands.run(CommandId::CheckAll);
        QTRY_COMPARE(gridStatus(0), QStringLiteral("失效"));
        QTRY_VERIFY(m_state->idle());
        QCOMPARE(m_prompts.shownMessages.size(), 1);
    }

    // The menu offers the six starts when idle and only the stop while a run or a player is
    // there; the progress bar shows only during the run; a stop keeps "检测中..." on its row.
    void menuProgressAndStop()
    {
        const QStringList starts{QStringLiteral("检测全部节目源"),     QStringLiteral("检测勾选节目源"),
                                 QStringLiteral("检测全部超时节目源"), QStringLiteral("检测全部失效节目源"),
                                 QStringLiteral("检测全部有效节目源"), QStringLiteral("检测全部未检测节目源")};
        const QStringList stopOnly{QStringLiteral("停止检测节目源")};
        fillGrid({{QStringLiteral("静"), m_peers.silent(), QStringLiteral("超时")},
                  {QStringLiteral("好"), m_peers.validTs(), QString()}});
        QCOMPARE(checkMenu(), starts);
        QVERIFY(m_progress->isHidden());

        m_context->commands.run(CommandId::CheckAll);
        QCOMPARE(checkMenu(), stopOnly);
        QVERIFY(!m_progress->isHidden());
        QCOMPARE(m_progress->maximum(), 2);
        QTRY_COMPARE(gridStatus(0), QStringLiteral("检测中..."));
        QCOMPARE(m_grid->row(0).colour, std::uint32_t(m_settings->checkingColour.load()));
        QTRY_VERIFY(m_state->probeHasPlayer());

        m_context->commands.run(CommandId::CheckStop);
        QTRY_COMPARE(checkMenu(), starts);
        QTRY_VERIFY(m_progress->isHidden());
        QCOMPARE(gridStatus(0), QStringLiteral("检测中..."));
        QCOMPARE(storedStatus(*m_store, m_grid->row(0).record.id), QStringLiteral("超时"));
        QCOMPARE(gridStatus(1), QString());
        QCOMPARE(m_status->text(), QStringLiteral("节目源检测完毕！  共检测:1条"));
    }

    // Rows deleted from grid and store while the run goes on: every outcome stays on its source.
    void deletingRowsDuringARun()
    {
        m_settings->checkWaitMs = 3000;
        QList<std::tuple<QString, QString, QString>> records;
        for (int i = 0; i < 8; ++i) {
            const bool good = i % 2 == 0;
            records << std::make_tuple(QStringLiteral("台%1").arg(i + 1),
                                       good ? m_peers.validTs(i + 1) : m_peers.notFound(i + 1), QString());
        }
        fillGrid(records);
        const std::vector<SourceRow> before = m_grid->rows();
        QSignalSpy finished(checkController(*m_context), &CheckController::runFinished);
        m_context->commands.run(CommandId::CheckAll);
        QTRY_COMPARE(gridStatus(0), QStringLiteral("有效"));
        QVERIFY(m_state->runActive.load() == 1 || m_state->stopRequested.load() == 0);

        const std::vector<qint64> gone{before[1].record.id, before[2].record.id, before[5].record.id};
        QVERIFY(SourceStore::deleteIds(m_store->connection, gone));
        m_grid->removeRowList({1, 2, 5});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);

        QCOMPARE(m_grid->rowCount(), 5);
        for (const SourceRow &row : m_grid->rows()) {
            const QString expected =
                row.record.url.contains(QStringLiteral("valid")) ? QStringLiteral("有效") : QStringLiteral("失效");
            QCOMPARE(row.record.status, expected);
            QCOMPARE(storedStatus(*m_store, row.record.id), expected);
        }
        for (qint64 id : gone)
            QCOMPARE(storedStatus(*m_store, id), QStringLiteral("<no record>"));
        QCOMPARE(m_status->text(), QStringLiteral("节目源检测完毕！  共检测:8条"));
    }

    // A reload asked for while a probe holds a player (an import, F5) is made as soon as the run
    // has released its last player, not left for the next F5; the run's end text stays shown.
    void reloadHeldBackDuringARunFollowsItsEnd()
    {
        fillGrid({{QStringLiteral("静"), m_peers.silent(), QString()}});
        QSignalSpy finished(checkController(*m_context), &CheckController::runFinished);
        m_context->commands.run(CommandId::CheckAll);
        QTRY_VERIFY(m_state->probeHasPlayer());
        m_store->add({{QStringLiteral("新"), m_peers.validTs(), QString()}});
        ReloadSourceGrid(*m_context);
        QCOMPARE(m_grid->rowCount(), 1);
        m_context->commands.run(CommandId::CheckStop);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(m_grid->rowCount(), 2);
        QCOMPARE(m_grid->row(1).record.name, QStringLiteral("新"));
        QCOMPARE(m_status->text(), QStringLiteral("节目源检测完毕！  共检测:1条"));
        QVERIFY(!m_state->reloadHeldBack.load());
        // A run without a held-back reload leaves the grid as it is.
        m_grid->setStatusById(m_grid->row(1).record.id, QStringLiteral("grid only"), 0);
        m_context->commands.run(CommandId::CheckTicked); // no row ticked: ends at once
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(gridStatus(1), QStringLiteral("grid only"));
    }

    // The window hears of outcomes the store refused: the status line carries their count.
    void refusedOutcomesShowInTheStatusLine()
    {
        fillGrid({{QStringLiteral("甲"), m_peers.notFound(1), QString()},
                  {QStringLiteral("乙"), m_peers.notFound(2), QString()}});
        QVERIFY(m_store->connection.Execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON 电视直播源 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QSignalSpy finished(checkController(*m_context), &CheckController::runFinished);
        m_context->commands.run(CommandId::CheckAll);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(m_status->text(),
                 QStringLiteral("节目源检测完毕！  共检测:2条  2条检测结果未能存入数据库（refused）"));
        QCOMPARE(gridStatus(0), QStringLiteral("失效")); // the grid shows the outcome regardless
    }

    // A start given while the stopped run is still ending follows once it has ended.
    void startWhileTheRunEnds()
    {
        fillGrid({{QStringLiteral("静"), m_peers.silent(), QString()}});
        QSignalSpy finished(checkController(*m_context), &CheckController::runFinished);
        m_context->commands.run(CommandId::CheckAll);
        QTRY_VERIFY(m_state->probeHasPlayer());
        m_context->commands.run(CommandId::CheckStop);
        m_context->commands.run(CommandId::CheckUnchecked); // the row shows "检测中...": not taken
        m_context->commands.run(CommandId::CheckAll);       // the last start given wins
        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(m_state->probeHasPlayer());
        QCOMPARE(m_status->text(), QStringLiteral("  正在检测ID:1 静       当前已检测:0条"));
        m_context->commands.run(CommandId::CheckStop);
        QTRY_COMPARE(finished.size(), 2);
        QVERIFY(m_state->idle());
    }
};

QTEST_MAIN(TestCheckCommands)
#include "tst_check_commands.moc"
