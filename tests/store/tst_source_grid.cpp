// Catches a grid that shows rows out of ID order, colours them wrongly, writes edits to the wrong
// record or keeps a refused edit, or reloads under a running probe.
#include "app_fixture.h"
#include "store/ui/grid_reload.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QtTest>

// Each slot runs against a fresh AppFixture built in init and dropped in cleanup, so no test sees
// rows, ticks, edit writers or status lines left by another.
class TestSourceGrid : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reloadShowsRecordsInIdOrder();
    void groupShowsAfterTheColumnsBeforeIt();
    void rowColourFollowsStatus_data();
    void rowColourFollowsStatus();
    void editWritesByIdAndRestoresWhenRefused();
    void unchangedEditWritesNothing();
    void reloadWaitsWhileProbeHoldsPlayer();
    void ticksInvertAndRemovalKeepsOrder();
    void rowsHandedToAWorkerStayAsTheyWere();

private:
    std::unique_ptr<AppFixture> m_app;
    // Watches the grid model for the whole test and turns any inconsistent index, row or signal
    // bookkeeping into a QtTest failure; it holds a pointer to the grid that m_app owns.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestSourceGrid::init()
{
    m_app = std::make_unique<AppFixture>();
    // The tester can only be made once the fixture exists, since it needs the grid; in QtTest mode
    // a model inconsistency fails the current test instead of aborting the run.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_app->grid.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestSourceGrid::cleanup()
{
    // The tester goes first because it still points at the grid inside m_app; dropping the fixture
    // first would leave it watching a destroyed model.
    m_tester.reset();
    m_app.reset();
}

void TestSourceGrid::reloadShowsRecordsInIdOrder()
{
    // Explicit IDs are inserted out of order, so a grid that kept insertion order would show 12,
    // 5, 9 where 5, 9, 12 is expected.
    for (int id : {12, 5, 9})
        m_app->store.connection.Execute(
            QStringLiteral("INSERT INTO 电视直播源 (ID, 节目名称, 直播地址) VALUES (?, ?, ?)"),
            {id, QStringLiteral("N%1").arg(id), QStringLiteral("http://h/%1").arg(id)});
    // The spy is made before the reload so that all four status lines it emits are caught.
    QSignalSpy texts(&m_app->status, &StatusLine::textChanged);
    ReloadSourceGrid(m_app->context);
    QCOMPARE(m_app->grid->rowCount(), 3);
    const int expectedIds[] = {5, 9, 12};
    for (int r = 0; r < 3; ++r) {
        // Row r must hold the r-th smallest ID, a row number of r + 1 (row 0 shows "1"), and an
        // unticked box, since a reload starts every tick cleared.
        QCOMPARE(m_app->grid->index(r, SourceGrid::IdColumn).data().toString(), QString::number(expectedIds[r]));
        QCOMPARE(m_app->grid->index(r, SourceGrid::RowNumberColumn).data().toString(), QString::number(r + 1));
        QCOMPARE(m_app->grid->index(r, SourceGrid::TickColumn).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }
    // Four lines in order: clearing, cleared, loading with the count, and finished with the count
    // and the elapsed seconds; the last is checked only by prefix and suffix because the time
    // varies.
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts[0][0].toString(), QStringLiteral("清理列表中..."));
    QCOMPARE(texts[1][0].toString(), QStringLiteral("列表清理完成"));
    QCOMPARE(texts[2][0].toString(), QStringLiteral("检测到 3 条数据正在载入中请耐心等待...."));
    QVERIFY(texts[3][0].toString().startsWith(QStringLiteral("数据载入完毕！ 共载入节目源:3条  耗时:")));
    QVERIFY(texts[3][0].toString().endsWith(QStringLiteral("秒")));
    QCOMPARE(m_app->grid->headerData(SourceGrid::NameColumn, Qt::Horizontal).toString(), QStringLiteral("节目名称"));
}

// The group gets a column of its own at the end: the columns before keep their places and
// headers, and the group cannot be edited in the grid (nothing would store the edit).
void TestSourceGrid::groupShowsAfterTheColumnsBeforeIt()
{
    // No ID is given here, so the store assigns one; only the name, URL and group matter.
    m_app->store.connection.Execute(
        QStringLiteral("INSERT INTO 电视直播源 (节目名称, 直播地址, 分组) VALUES (?, ?, ?)"),
        {QStringLiteral("CCTV1"), QStringLiteral("http://h/1"), QStringLiteral("央视频道")});
    ReloadSourceGrid(m_app->context);
    // The tick column has an empty header and "ID" appears at both positions 1 and 6; the group
    // header is last, making eight columns in all.
    const QStringList headers{QString(), "ID", "节目名称", "直播地址", "添加时间", "检测信息", "ID", "分组"};
    QCOMPARE(m_app->grid->columnCount(), int(headers.size()));
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(m_app->grid->headerData(c, Qt::Horizontal).toString(), headers[c]);
    QCOMPARE(m_app->grid->index(0, SourceGrid::NameColumn).data().toString(), QStringLiteral("CCTV1"));
    QCOMPARE(m_app->grid->index(0, SourceGrid::UrlColumn).data().toString(), QStringLiteral("http://h/1"));
    QCOMPARE(m_app->grid->index(0, SourceGrid::GroupColumn).data().toString(), QStringLiteral("央视频道"));
    // The group is shown but must not offer an editor.
    QVERIFY(!(m_app->grid->flags(m_app->grid->index(0, SourceGrid::GroupColumn)) & Qt::ItemIsEditable));
}

void TestSourceGrid::rowColourFollowsStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");
    // Only the exact failed and timed-out texts colour a row; every other status, including a
    // valid one with delay and size, keeps black.
    const QColor black(0, 0, 0), failed(247, 9, 56), timedOut(208, 47, 208);
    QTest::newRow("failed") << QStringLiteral("失效") << failed;
    QTest::newRow("timed out") << QStringLiteral("超时") << timedOut;
    QTest::newRow("valid with delay and size") << QStringLiteral("有效 850MS 宽:640 高:360") << black;
    QTest::newRow("checking") << QStringLiteral("检测中...") << black;
    QTest::newRow("empty") << QString() << black;
    // A trailing blank must break the match, so the status is compared whole, not by prefix or
    // after trimming.
    QTest::newRow("failed with a trailing blank is not failed") << QStringLiteral("失效 ") << black;
}

void TestSourceGrid::rowColourFollowsStatus()
{
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    // Each record is given as name, URL and status; here the status comes from the data row.
    m_app->store.add({{QStringLiteral("A"), QStringLiteral("u"), status}});
    ReloadSourceGrid(m_app->context);
    // The colour must reach every column of the row, not just the status cell.
    for (int c = 0; c < SourceGrid::ColumnCount; ++c)
        QCOMPARE(m_app->grid->index(0, c).data(Qt::ForegroundRole).value<QColor>(), colour);
}

void TestSourceGrid::editWritesByIdAndRestoresWhenRefused()
{
    // add returns the new IDs in input order; the edit goes to row 1 and is read back by ids[1],
    // so a write to the wrong record shows as an unchanged name.
    const auto ids = m_app->store.add({{QStringLiteral("A"), QStringLiteral("u1"), QStringLiteral("有效")},
                                       {QStringLiteral("B"), QStringLiteral("u2"), QString()}});
    bool refuse = false;
    // The writer gets the record before and after the edit and stores name, URL and add time under
    // edited.id; setting refuse makes it return false, as a store that refuses would.
    m_app->grid->setEditWriter([&](const SourceRecord &, const SourceRecord &edited) {
        return !refuse
               && SourceStore::updateEditableFields(m_app->store.connection, edited.id, edited.name, edited.url,
                                                    edited.addTime);
    });
    ReloadSourceGrid(m_app->context);
    QVERIFY(m_app->grid->setData(m_app->grid->index(1, SourceGrid::NameColumn), QStringLiteral("新名字")));
    auto read = m_app->store.connection.Execute(
        QStringLiteral("SELECT 节目名称, 直播地址 FROM 电视直播源 WHERE ID = ?"), {ids[1]});
    QVERIFY(read->MoveFirst());
    QCOMPARE(read->GetFieldByIndex(0).toString(), QStringLiteral("新名字"));
    // Only the edited field may change: the URL of the same record is still the one it was added
    // with.
    QCOMPARE(read->GetFieldByIndex(1).toString(), QStringLiteral("u2"));

    refuse = true;
    // A refused edit makes setData return false, and the row shows its old URL and status again.
    QVERIFY(!m_app->grid->setData(m_app->grid->index(0, SourceGrid::UrlColumn), QStringLiteral("http://changed")));
    QCOMPARE(m_app->grid->index(0, SourceGrid::UrlColumn).data().toString(), QStringLiteral("u1"));
    QCOMPARE(m_app->grid->index(0, SourceGrid::StatusColumn).data().toString(), QStringLiteral("有效"));
}

void TestSourceGrid::unchangedEditWritesNothing()
{
    m_app->store.add({{QStringLiteral("A"), QStringLiteral("u1"), QString()}});
    int writes = 0;
    // The writer counts its calls and always accepts, so any nonzero count means a write happened.
    m_app->grid->setEditWriter([&](const SourceRecord &, const SourceRecord &) { return ++writes > 0; });
    ReloadSourceGrid(m_app->context);
    // Setting the name to the value it already has must not reach the writer.
    m_app->grid->setData(m_app->grid->index(0, SourceGrid::NameColumn), QStringLiteral("A"));
    QCOMPARE(writes, 0);
    // The status column changes only the grid.
    QVERIFY(m_app->grid->setData(m_app->grid->index(0, SourceGrid::StatusColumn), QStringLiteral("x")));
    QCOMPARE(writes, 0);
}

void TestSourceGrid::reloadWaitsWhileProbeHoldsPlayer()
{
    m_app->store.add({{QStringLiteral("A"), QStringLiteral("u1"), QString()}});
    // A nonzero playersAlive makes the reload load nothing; the second call, with it back at zero,
    // loads the one row.
    m_app->checkState.playersAlive = 1;
    ReloadSourceGrid(m_app->context);
    QCOMPARE(m_app->grid->rowCount(), 0);
    m_app->checkState.playersAlive = 0;
    ReloadSourceGrid(m_app->context);
    QCOMPARE(m_app->grid->rowCount(), 1);
}

void TestSourceGrid::ticksInvertAndRemovalKeepsOrder()
{
    const auto ids = m_app->store.add({{QStringLiteral("A"), QStringLiteral("u1"), QString()},
                                       {QStringLiteral("B"), QStringLiteral("u2"), QString()},
                                       {QStringLiteral("C"), QStringLiteral("u3"), QString()}});
    ReloadSourceGrid(m_app->context);
    // Ticking row 0 and then inverting all leaves row 0 unticked and rows 1 and 2 ticked.
    m_app->grid->setTicked(0, true);
    m_app->grid->invertAllTicks();
    QCOMPARE(m_app->grid->row(0).ticked, false);
    QCOMPARE(m_app->grid->row(1).ticked, true);
    QCOMPARE(m_app->grid->row(2).ticked, true);
    // Removing row 1 moves C's ID from row 2 to row 1, makes B's ID unknown (-1), and renumbers
    // row 1 to show "2".
    m_app->grid->removeRowList({1});
    QCOMPARE(m_app->grid->rowCount(), 2);
    QCOMPARE(m_app->grid->rowForId(ids[2]), 1);
    QCOMPARE(m_app->grid->rowForId(ids[1]), -1);
    QCOMPARE(m_app->grid->index(1, SourceGrid::RowNumberColumn).data().toString(), QStringLiteral("2"));
}

// An export reads the rows it was handed on its own thread while the grid goes on changing: every
// change must leave the handed rows as they were, and a grid whose rows nobody holds must not copy.
void TestSourceGrid::rowsHandedToAWorkerStayAsTheyWere()
{
    SourceGrid &grid = *m_app->grid;
    // Each change starts from the same three fresh rows with IDs 1 to 3, so the checks below
    // always compare against the same state.
    const auto fill = [&grid] {
        std::vector<SourceRow> rows(3);
        for (int r = 0; r < 3; ++r) {
            rows[size_t(r)].record.id = r + 1;
            rows[size_t(r)].record.name = QStringLiteral("台%1").arg(r + 1);
            rows[size_t(r)].record.url = QStringLiteral("http://127.0.0.1/%1").arg(r + 1);
        }
        grid.replaceRows(std::move(rows));
    };
    // Each entry reaches the rows through a different grid call; its name labels any failure.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"tick", [&grid] { grid.setTicked(0, true); }},
        {"status", [&grid] { grid.setStatusById(2, QStringLiteral("失效"), 0xff); }},
        {"colour", [&grid] { grid.applyRowColour(1); }},
        {"edit", [&grid] { grid.setData(grid.index(2, SourceGrid::StatusColumn), QStringLiteral("有效")); }},
        {"tick box", [&grid] { grid.setData(grid.index(1, SourceGrid::TickColumn), Qt::Checked, Qt::CheckStateRole); }},
        {"invert", [&grid] { grid.invertAllTicks(); }},
        {"append", [&grid] { grid.appendRows(std::vector<SourceRow>(1)); }},
        {"remove", [&grid] { grid.removeIds({1}); }},
        {"restore",
         [&grid] {
             // Copies of row 0 before and after a name change, handed to reapplyEdit.
             SourceRecord before = grid.row(0).record, edited = before;
             edited.name = QStringLiteral("改");
             grid.reapplyEdit(before, edited);
         }},
        {"clear", [&grid] { grid.clear(); }},
    };
    for (const auto &[name, change] : changes) {
        fill();
        // before is a plain copy to compare against; held is the grid's shared rows, standing for
        // what a worker would keep.
        const std::vector<SourceRow> before = grid.rows();
        std::shared_ptr<const std::vector<SourceRow>> held = grid.sharedRows();
        change();
        // Even append, remove and clear must leave the held rows at three.
        QVERIFY2(held->size() == 3, name);
        for (size_t r = 0; r < 3; ++r) {
            const SourceRow &kept = (*held)[r];
            QVERIFY2(kept.record.id == before[r].record.id && kept.record.name == before[r].record.name
                         && kept.record.status == before[r].record.status && kept.ticked == before[r].ticked
                         && kept.colour == before[r].colour,
                     name);
        }
        QVERIFY2(held.get() != grid.sharedRows().get(), name); // the grid shows its change on a copy

        // With held dropped the grid is the only owner, so running the change again must alter its
        // rows where they are, keeping the same address unless the grid has emptied.
        held.reset();
        const std::vector<SourceRow> *own = &grid.rows();
        change();
        QVERIFY2(&grid.rows() == own || grid.rowCount() == 0, name); // nobody holds them: changed in place
    }
    // The last change is clear, so the grid ends with no rows.
    QCOMPARE(grid.rowCount(), 0);
}

QTEST_MAIN(TestSourceGrid)
#include "tst_source_grid.moc"
