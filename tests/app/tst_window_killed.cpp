// Catches a window whose import, killed (SIGKILL) in the middle, leaves part of a file's rows in
// the store or a store that does not open, and a window that cannot import again afterwards. The
// real program runs as its own process, started with an exchange file on its command line as a
// file manager starts it.
#include "base/status_line.h"
#include "exchange/exchange_export.h"
#include "store/source_store.h"
#include "temp_store.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

// Enough rows that storing them takes a while and spills well past SQLite's page cache.
constexpr int kRows = 150000;
constexpr qint64 kKillAfterBytes = 2 * 1024 * 1024;

qint64 storeBytes(const QString &store)
{
    return QFileInfo(store).size() + QFileInfo(store + QStringLiteral("-wal")).size();
}

class Window
{
public:
    Window(const QString &home, const QString &file)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SHUXIA_HOME"), home);
        if (environment.contains(QStringLiteral("DISPLAY")))
            environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the real window on the display
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(SHUXIA_APP_EXE), {file});
        m_process.waitForStarted();
    }
    ~Window()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool running() { return m_process.state() == QProcess::Running && !m_process.waitForFinished(5); }
    bool killNow()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
        return m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
};

} // namespace

class TestWindowKilled : public QObject
{
    Q_OBJECT
private slots:
    void importKilledStoresNoneOrAll();
};

void TestWindowKilled::importKilledStoresNoneOrAll()
{
    QTemporaryDir files;
    QString file;
    {
        TempStore source;
        QVERIFY(source.connection.Execute(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) "
                           "SELECT '频道 ' || i, 'http://127.0.0.1:8080/live/' || i || '.m3u8', '2026年12月15日', "
                           "CASE i % 2 WHEN 0 THEN '有效 90MS' ELSE '失效' END FROM n")
                .arg(kRows)));
        StatusLine status;
        const ExchangeExportResult exported =
            ExportStoreToExchangeFile(source.path, QString(), files.filePath(QStringLiteral("大列表")), status);
        QVERIFY2(exported.written, qPrintable(exported.error));
        file = exported.path;
    }
    TempStore target;
    target.add({{"已有", "http://127.0.0.1/1", "有效"}, {"已有二", "http://127.0.0.1/2", QString()}});
    target.connection.Close();
    const qint64 before = storeBytes(target.path);

    {
        Window window(target.dir.path(), file);
        QDeadlineTimer deadline(120000);
        while (storeBytes(target.path) <= before + kKillAfterBytes) {
            QVERIFY2(window.running(), "the window ended before it could be killed");
            QVERIFY2(!deadline.hasExpired(), "the window's import never started writing");
        }
        QVERIFY(window.killNow());
    }

    // The store opens again, whole, with none or all of the file's rows.
    QCOMPARE(storeIntegrity(target.path), QStringLiteral("ok"));
    const qint64 kept = qint64(storedRowsAt(target.path).size());
    QVERIFY2(kept == 2 || kept == kRows + 2, qPrintable(QStringLiteral("%1 rows").arg(kept)));
    qInfo("killed with %lld rows in the store", kept);

    // And the window started again imports the file whole.
    Window again(target.dir.path(), file);
    QDeadlineTimer deadline(120000);
    qint64 now = kept;
    while (now != kept + kRows && !deadline.hasExpired()) {
        QVERIFY2(again.running(), "the window ended during its second import");
        DbConnection reader;
        if (SourceStore::openStore(reader, target.path).isEmpty()) {
            auto count = reader.Execute(QStringLiteral("SELECT count(*) FROM 电视直播源"));
            if (count && count->MoveFirst())
                now = count->GetFieldByIndex(0).toLongLong();
        }
        QTest::qWait(200);
    }
    QCOMPARE(now, kept + kRows);
}

QTEST_GUILESS_MAIN(TestWindowKilled)
#include "tst_window_killed.moc"
