// Catches the window and shuxia-cli on one store losing or doubling rows when the window removes
// sources during the tool's import, and a window whose wait for the other program's write lock
// goes untold on the status line, has no bound, or leaves the grid unlike the store.
#include "app/main_window.h"
#include "base/command_menu.h"
#include "base/status_line.h"
#include "scripted_prompts.h"
#include "store/db_recordset.h"
#include "store/deletion.h"
#include "store/source_store.h"
#include "store/store_lock.h"
#include "store/store_writer.h"
#include "store/ui/source_grid.h"
#include "temp_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

qint64 scalar(DbConnection &connection, const QString &sql)
{
    auto result = connection.Execute(sql);
    if (!result || !result->MoveFirst())
        return -1;
    return result->GetFieldByIndex(0).toLongLong();
}

} // namespace

class TestWindowBesideCli : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void removalDuringCliImport();
    void waitToldOnStatusLine_data();
    void waitToldOnStatusLine();

private:
    // Half of the rows failed.
    void seed(int rows);
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_storePath;
    ScriptedPrompts m_prompts;
    DbConnection m_other; // the other program's connection
};

void TestWindowBesideCli::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("SHUXIA_HOME", m_home->path().toUtf8());
    m_storePath = m_home->filePath(QStringLiteral("节目源.mdb"));
    m_prompts = ScriptedPrompts();
    QCOMPARE(SourceStore::openStore(m_other, m_storePath), QString());
}

void TestWindowBesideCli::cleanup()
{
    m_other.Close();
    StoreLock::setWaitLimitMs(StoreLock::kDefaultWaitMs);
}

void TestWindowBesideCli::seed(int rows)
{
    for (int i = 0; i < rows; ++i)
        m_other.Execute(QStringLiteral("INSERT INTO 电视直播源 (节目名称, 直播地址, 检测信息) VALUES (?, ?, ?)"),
                        {QStringLiteral("种子%1").arg(i), QStringLiteral("http://127.0.0.1:9/seed/%1").arg(i),
                         i % 2 ? QStringLiteral("失效") : QStringLiteral("有效")});
}

// The window removes the failed sources while shuxia-cli writes a long import: both land whole.
void TestWindowBesideCli::removalDuringCliImport()
{
    constexpr int kImported = 40000;
    seed(100);
    MainWindow window(&m_prompts);
    QVERIFY(window.StartUp());
    QCOMPARE(window.context().grid->rowCount(), 100);

    QByteArray list;
    for (int i = 0; i < kImported; ++i)
        list += QStringLiteral("导入%1,http://127.0.0.1:9/imp/%1\r\n").arg(i).toUtf8();
    const QString listPath = m_home->filePath(QStringLiteral("big.txt"));
    QFile file(listPath);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(list) == list.size());
    file.close();

    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("SHUXIA_HOME"));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(SHUXIA_CLI_EXE),
              {QStringLiteral("--home"), m_home->path(), QStringLiteral("import"), listPath});
    QElapsedTimer clock;
    clock.start();
    bool overlapped = false;
    while (!overlapped && cli.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        overlapped = lockedByOther(m_other);
        if (!overlapped)
            QTest::qWait(2);
    }
    QVERIFY2(overlapped, "the import never held the write lock while this test looked");

    QSignalSpy written(window.context().storeWriter, &StoreWriter::written);
    m_prompts.confirmAnswers.enqueue(true);
    window.context().commands.run(CommandId::DeleteFailed);
    QVERIFY(written.wait(60000));
    QCOMPARE(written.first().first().toBool(), true);
    QVERIFY(cli.state() == QProcess::NotRunning || cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);

    QCOMPARE(scalar(m_other, QStringLiteral("SELECT count(*) FROM 电视直播源 WHERE 直播地址 LIKE '%/imp/%'")),
             qint64(kImported));
    QCOMPARE(scalar(m_other,
                    QStringLiteral("SELECT count(DISTINCT 直播地址) FROM 电视直播源 WHERE 直播地址 LIKE '%/imp/%'")),
             qint64(kImported));
    QCOMPARE(scalar(m_other, QStringLiteral("SELECT count(*) FROM 电视直播源 WHERE 直播地址 LIKE '%/seed/%'")),
             qint64(50));
    QCOMPARE(scalar(m_other, QStringLiteral("SELECT count(*) FROM 电视直播源 WHERE 检测信息 = '失效'")), qint64(0));
}

void TestWindowBesideCli::waitToldOnStatusLine_data()
{
    QTest::addColumn<bool>("released"); // the other program lets go within the bound
    QTest::newRow("other finishes") << true;
    QTest::newRow("other holds on") << false;
}

// Another program holds the write lock while the window removes the failed sources: the status
// line tells of the wait once, and the removal lands when the lock is free or fails within the
// bound with the reason, the grid matching the store either way.
void TestWindowBesideCli::waitToldOnStatusLine()
{
    QFETCH(bool, released);
    constexpr int kLimitMs = 4000;
    StoreLock::setWaitLimitMs(kLimitMs);
    seed(4);
    MainWindow window(&m_prompts);
    QVERIFY(window.StartUp());
    QStringList texts;
    connect(window.context().statusLine, &StatusLine::textChanged, this,
            [&texts](const QString &text) { texts << text; });

    QVERIFY(m_other.Execute(QStringLiteral("BEGIN IMMEDIATE")));
    if (released)
        QTimer::singleShot(StoreLock::kAnnounceAfterMs + 1000, this,
                           [this] { m_other.Execute(QStringLiteral("COMMIT")); });
    QSignalSpy written(window.context().storeWriter, &StoreWriter::written);
    m_prompts.confirmAnswers.enqueue(true);
    QElapsedTimer clock;
    clock.start();
    window.context().commands.run(CommandId::DeleteFailed);
    QVERIFY(written.wait(kLimitMs + 20000));
    if (!released)
        QVERIFY(m_other.Execute(QStringLiteral("ROLLBACK")));
    QTest::qWait(50); // the status texts queued from the writer's thread

    QCOMPARE(texts.count(StoreLock::waitingText(kLimitMs)), 1);
    QCOMPARE(written.first().first().toBool(), released);
    if (released) {
        QCOMPARE(scalar(m_other, QStringLiteral("SELECT count(*) FROM 电视直播源")), qint64(2));
    } else {
        QCOMPARE(window.context().statusLine->text(), Deletion::failedText(StoreLock::gaveUpText(kLimitMs)));
        QCOMPARE(scalar(m_other, QStringLiteral("SELECT count(*) FROM 电视直播源")), qint64(4));
    }
    QCOMPARE(qint64(window.context().grid->rowCount()),
             scalar(m_other, QStringLiteral("SELECT count(*) FROM 电视直播源")));
}

QTEST_MAIN(TestWindowBesideCli)
#include "tst_window_beside_cli.moc"
