// Catches a grid edit or removal that blocks the UI thread while another connection holds the
// store's write lock (as an import does while it commits), a write that is lost or lands out of
// order, a refused write that the grid keeps showing, and a refused removal nobody hears of.
#include "app_fixture.h"
#include "store/deletion.h"
#include "store/store_writer.h"
#include "store/ui/deletion_commands.h"
#include "store/ui/grid_reload.h"
#include "store/ui/store_commands.h"
#include "store/ui/store_writes.h"

#include <QSignalSpy>
#include <QtTest>

// Each test gets a fixture whose grid edits go through a StoreWriter on the fixture's store, plus
// a second connection that can take the store's write lock.
class TestStoreWriter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void editUnderHeldLockReturnsAndLandsAfter();
    void refusedEditRestoresTheCell();
    void reloadBeforeTheEditLandsShowsItAfter();
    void removalUnderHeldLockRemovesRowsWhenLanded();
    void refusedFilteredRemovalIsReported();
    void finishLandsQueuedWritesInOrder();

private:
    QString storedName(qint64 id);
    void holdWriteLock();
    void releaseWriteLock();

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<StoreWriter> m_writer;
    DbConnection m_other; // stands for the import worker's connection
};

void TestStoreWriter::init()
{
    m_app = std::make_unique<AppFixture>();
    m_writer = std::make_unique<StoreWriter>();
    // The writer is started before the context points at it, and the edit writer is built from
    // that context, so grid edits are queued on this writer.
    QVERIFY(m_writer->start(m_app->store.path));
    m_app->context.storeWriter = m_writer.get();
    m_app->grid->setEditWriter(StoreWrites::editWriter(m_app->context));
    QVERIFY(m_other.OpenJet(m_app->store.path));
    // Two rows, the first with a status and the second without; the reload must show both.
    m_app->store.add({{"甲", "http://127.0.0.1/1", "有效"}, {"乙", "http://127.0.0.1/2", QString()}});
    ReloadSourceGrid(m_app->context);
    QCOMPARE(m_app->grid->rowCount(), 2);
    // Lines shown during setup are cleared so each test checks only what its own steps show.
    m_app->shown.clear();
}

void TestStoreWriter::cleanup()
{
    // The other connection is closed first, then the writer, then the fixture that owns the store.
    if (m_other.IsOpen())
        m_other.Close();
    m_writer.reset();
    m_app.reset();
}

QString TestStoreWriter::storedName(qint64 id)
{
    auto read = m_app->store.connection.Execute("SELECT 节目名称 FROM 电视直播源 WHERE ID = ?", {id});
    return read && read->MoveFirst() ? read->GetFieldByIndex(0).toString() : QStringLiteral("<none>");
}

void TestStoreWriter::holdWriteLock()
{
    // BEGIN IMMEDIATE takes the write lock without writing anything; writes from other connections
    // cannot land until COMMIT.
    QVERIFY(m_other.Execute("BEGIN IMMEDIATE"));
}

void TestStoreWriter::releaseWriteLock()
{
    QVERIFY(m_other.Execute("COMMIT"));
}

void TestStoreWriter::editUnderHeldLockReturnsAndLandsAfter()
{
    const qint64 id = m_app->grid->row(1).record.id;
    QSignalSpy written(m_writer.get(), &StoreWriter::written);
    holdWriteLock();
    // The lock is held on this very thread: an edit that waited for it could only fail.
    QVERIFY(m_app->grid->setData(m_app->grid->index(1, SourceGrid::NameColumn), "乙新"));
    // The grid shows the new name at once while the store still has the old one and one write is
    // queued.
    QCOMPARE(m_app->grid->index(1, SourceGrid::NameColumn).data().toString(), QStringLiteral("乙新"));
    QCOMPARE(storedName(id), QStringLiteral("乙"));
    QCOMPARE(m_writer->pending(), 1);

    releaseWriteLock();
    // written carries whether the queued write landed; the test waits up to ten seconds for it.
    QVERIFY(written.wait(10000));
    QCOMPARE(written.first().first().toBool(), true);
    QCOMPARE(storedName(id), QStringLiteral("乙新"));
    QCOMPARE(m_app->grid->index(1, SourceGrid::NameColumn).data().toString(), QStringLiteral("乙新"));
    // A write that lands shows the user nothing.
    QCOMPARE(m_app->shown, QStringList());
}

void TestStoreWriter::refusedEditRestoresTheCell()
{
    // The trigger aborts every update with its message, which must come back in the line shown for
    // the failed edit.
    QVERIFY(m_other.Execute(
        "CREATE TRIGGER refuse BEFORE UPDATE ON 电视直播源 BEGIN SELECT RAISE(ABORT, '拒绝修改'); END"));
    QSignalSpy written(m_writer.get(), &StoreWriter::written);
    QVERIFY(m_app->grid->setData(m_app->grid->index(0, SourceGrid::UrlColumn), "http://127.0.0.1/changed"));
    QVERIFY(written.wait(10000));
    QCOMPARE(written.first().first().toBool(), false);
    // After the refusal the cell is back to the URL it was added with.
    QCOMPARE(m_app->grid->index(0, SourceGrid::UrlColumn).data().toString(), QStringLiteral("http://127.0.0.1/1"));
    QCOMPARE(m_app->shown, QStringList{StoreWrites::editFailedText("拒绝修改")});
}

void TestStoreWriter::reloadBeforeTheEditLandsShowsItAfter()
{
    const qint64 id = m_app->grid->row(1).record.id;
    QSignalSpy written(m_writer.get(), &StoreWriter::written);
    holdWriteLock();
    QVERIFY(m_app->grid->setData(m_app->grid->index(1, SourceGrid::NameColumn), "乙新"));
    ReloadSourceGrid(m_app->context); // as an import's reload does: the store still has the old name
    QCOMPARE(m_app->grid->index(1, SourceGrid::NameColumn).data().toString(), QStringLiteral("乙"));
    releaseWriteLock();
    QVERIFY(written.wait(10000));
    QCOMPARE(storedName(id), QStringLiteral("乙新"));
    // The reload had read the old name, yet the grid shows the new one once the write lands.
    QCOMPARE(m_app->grid->index(1, SourceGrid::NameColumn).data().toString(), QStringLiteral("乙新"));
}

void TestStoreWriter::removalUnderHeldLockRemovesRowsWhenLanded()
{
    // The delete and clear commands must be registered before commands.run can find them.
    registerStoreCommands(m_app->context);
    m_app->grid->setTicked(0, true);
    const qint64 kept = m_app->grid->row(1).record.id;
    m_app->prompts.confirmAnswers << true;
    QSignalSpy written(m_writer.get(), &StoreWriter::written);
    holdWriteLock();
    m_app->context.commands.run(CommandId::DeleteTicked);
    // Not gone from the store yet: the grid still shows the row.
    QCOMPARE(m_app->grid->rowCount(), 2);
    // While the lock is held only the deleting line has been shown.
    QCOMPARE(m_app->shown, QStringList{Deletion::kDeletingText});

    releaseWriteLock();
    QVERIFY(written.wait(10000));
    QCOMPARE(m_app->grid->rowCount(), 1);
    QCOMPARE(m_app->grid->row(0).record.id, kept);
    QCOMPARE(m_app->store.count(), 1);
    // A second line reports completion with one source left.
    QCOMPARE(m_app->shown.size(), 2);
    QVERIFY2(m_app->shown[1].startsWith(QStringLiteral("选中节目源删除完成！ 当前剩余节目源数量:1")),
             qPrintable(m_app->shown[1]));
}

void TestStoreWriter::refusedFilteredRemovalIsReported()
{
    registerStoreCommands(m_app->context);
    QVERIFY(m_other.Execute(
        "CREATE TRIGGER refuse BEFORE DELETE ON 电视直播源 BEGIN SELECT RAISE(ABORT, '拒绝删除'); END"));
    // ClearAll asks for text; "ok" is the answer given.
    m_app->prompts.textAnswers << QStringLiteral("ok");
    QSignalSpy written(m_writer.get(), &StoreWriter::written);
    m_app->context.commands.run(CommandId::ClearAll);
    QVERIFY(written.wait(10000));
    // After the refused delete both rows stay in the grid and in the store, and the last line
    // shown carries the trigger's message.
    QCOMPARE(m_app->grid->rowCount(), 2);
    QCOMPARE(m_app->store.count(), 2);
    QVERIFY(!m_app->shown.isEmpty());
    QCOMPARE(m_app->shown.last(), Deletion::failedText("拒绝删除"));
}

void TestStoreWriter::finishLandsQueuedWritesInOrder()
{
    const qint64 id = m_app->grid->row(0).record.id;
    QSignalSpy written(m_writer.get(), &StoreWriter::written);
    holdWriteLock();
    QVERIFY(m_app->grid->setData(m_app->grid->index(0, SourceGrid::NameColumn), "一"));
    // Two edits to the same cell queue two writes, which must land in the order they were made.
    QVERIFY(m_app->grid->setData(m_app->grid->index(0, SourceGrid::NameColumn), "二"));
    QCOMPARE(m_writer->pending(), 2);
    releaseWriteLock();
    // As at shut-down: nothing queued may be lost, and the later edit wins.
    m_writer->finish();
    QCOMPARE(m_writer->pending(), 0);
    QCOMPARE(storedName(id), QStringLiteral("二"));
    // A write after the end fails, and says so.
    m_writer->queue([](DbConnection &, QString *) { return true; });
    // The failure is signalled asynchronously, so the test polls until three results arrive: two
    // landed edits, then the refused write.
    QTRY_COMPARE(written.size(), 3);
    QCOMPARE(written[0].first().toBool(), true);
    QCOMPARE(written[1].first().toBool(), true);
    QCOMPARE(written[2].first().toBool(), false);
}

QTEST_MAIN(TestStoreWriter)
#include "tst_store_writer.moc"
