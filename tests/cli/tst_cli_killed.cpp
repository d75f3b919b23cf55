// Catches a program that, ended with SIGKILL at the worst moment, leaves a store that will not
// open, half an import, lost or "检测中..." check outcomes, or a cut export file in place of the
// old one; and a next run that does not start normally.
#include "cli_runner.h"
#include "peers/stream_peers.h"
#include "store/check_status.h"
#include "temp_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Waits until ready() holds while the process still runs; false when it ended or time ran out.
bool waitWhileRunning(QProcess &process, const std::function<bool()> &ready, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (process.state() == QProcess::NotRunning)
            return false;
        if (ready())
            return true;
        process.waitForFinished(5);
    }
    return false;
}

void killNow(QProcess &process)
{
    process.kill(); // SIGKILL
    process.waitForFinished(10000);
}

// Fills the store with count rows in one statement, marked valid so that the text export takes them.
bool fillStore(TempStore &store, int count)
{
    return store.connection.Execute(
               QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                              "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) "
                              "SELECT '台' || x, 'http://127.0.0.1:9/' || x, '2014年7月6日', '有效' FROM n"),
               {count})
           != nullptr;
}

} // namespace

class TestCliKilled : public QObject
{
    Q_OBJECT
    StreamPeers m_peers;

private slots:
    void initTestCase() { QVERIFY(m_peers.start()); }
    void importOfAMillionLines_data();
    void importOfAMillionLines();
    void checkWithEightJobs();
    void textExportOverAnOldFile_data();
    void textExportOverAnOldFile();
};

void TestCliKilled::importOfAMillionLines_data()
{
    // Bytes of the store's write-ahead log before the kill: the rows are being written by then.
    QTest::addColumn<qint64>("logBytes");
    QTest::newRow("early in the writing") << qint64(1);
    QTest::newRow("late in the writing") << qint64(40) * 1024 * 1024;
}

// A killed import of a million lines leaves a store that opens and holds none of that import's
// rows or all of them, beside the rows it held before; the next import then runs normally.
void TestCliKilled::importOfAMillionLines()
{
    QFETCH(qint64, logBytes);
    constexpr int kLines = 1000000;
    TempStore store;
    const std::vector<qint64> before =
        store.add({{QStringLiteral("旧台"), QStringLiteral("http://127.0.0.1/old"), QStringLiteral("有效 12MS")}});
    store.connection.Close(); // the tool alone writes
    const QString listPath = store.dir.filePath(QStringLiteral("list.txt"));
    {
        QByteArray list;
        list.reserve(kLines * 36);
        for (int i = 0; i < kLines; ++i)
            list += QStringLiteral("台%1,http://127.0.0.1:9/%1\r\n").arg(i).toUtf8();
        QVERIFY(writeBytes(listPath, list));
    }

    QProcess process;
    startCli(process, inHome(store.dir.path(), {QStringLiteral("import"), listPath}));
    const QString log = store.path + QStringLiteral("-wal");
    QVERIFY2(waitWhileRunning(process, [&] { return QFileInfo(log).size() >= logBytes; }),
             "the import ended before its rows were being written");
    killNow(process);
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    QCOMPARE(storeIntegrity(store.path), QStringLiteral("ok"));
    std::vector<SourceRow> rows = storedRowsAt(store.path);
    QVERIFY2(rows.size() == 1 || rows.size() == 1 + kLines, qPrintable(QString::number(rows.size())));
    QCOMPARE(rows.front().record.id, before.front());
    QCOMPARE(rows.front().record.status, QStringLiteral("有效 12MS"));
    const size_t afterKill = rows.size();

    QVERIFY(writeBytes(listPath, QByteArray("再来,http://127.0.0.1/again\r\n")));
    const CliResult again = runCli(inHome(store.dir.path(), {QStringLiteral("import"), listPath}));
    QCOMPARE(again.err, QString());
    QCOMPARE(again.exitCode, 0);
    rows = storedRowsAt(store.path);
    QCOMPARE(rows.size(), afterKill + 1);
    QCOMPARE(rows.back().record.url, QStringLiteral("http://127.0.0.1/again"));
}

// A check of eight at once, killed while eight probes wait: the outcomes stored before the kill
// stay, rows it did not finish keep their old text (never "检测中..."), rows outside the run are
// untouched, and the next run finishes the rest normally.
void TestCliKilled::checkWithEightJobs()
{
    TempStore store;
    // Rows checked before; an unchecked run does not take them.
    const QStringList earlier{QStringLiteral("有效 12MS"), QStringLiteral("超时"), QStringLiteral("失效"),
                              QStringLiteral("有效 宽:640 高:360")};
    QList<std::tuple<QString, QString, QString>> seeds;
    for (int i = 0; i < earlier.size(); ++i)
        seeds << std::make_tuple(QStringLiteral("早%1").arg(i), m_peers.refused(), earlier[i]);
    // Twelve that decide fast, then eight that never answer.
    QMap<QString, QString> expectedByUrl;
    for (int i = 0; i < 12; ++i) {
        const QString url = i % 3 == 0 ? m_peers.validTs(i) : i % 3 == 1 ? m_peers.notFound(i) : m_peers.htmlPage(i);
        expectedByUrl.insert(url, i % 3 == 0 ? QStringLiteral("有效") : QStringLiteral("失效"));
        seeds << std::make_tuple(QStringLiteral("快%1").arg(i), url, QString());
    }
    for (int i = 0; i < 8; ++i)
        seeds << std::make_tuple(QStringLiteral("静%1").arg(i), m_peers.silent(i), QString());
    const std::vector<qint64> ids = store.add(seeds);
    store.connection.Close();

    QProcess process;
    startCli(process, inHome(store.dir.path(), {QStringLiteral("check"), QStringLiteral("--jobs"), QStringLiteral("8"),
                                                QStringLiteral("--timeout"), QStringLiteral("60000")}));
    QByteArray out;
    QVERIFY2(waitWhileRunning(process,
                              [&] {
                                  out += process.readAllStandardOutput();
                                  return out.contains("[12/20]");
                              }),
             out.constData());
    QTest::qWait(300); // the eight silent sources are being probed now
    killNow(process);
    out += process.readAllStandardOutput();
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    // Each line "[k/n]\tID\t检测信息\t..." tells an outcome that was stored before it was printed.
    QMap<qint64, QString> printed;
    for (const QString &line : QString::fromUtf8(out).split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() == 5 && fields[0].startsWith(u'['))
            printed.insert(fields[1].toLongLong(), fields[2]);
    }
    QCOMPARE(printed.size(), 12);

    QCOMPARE(storeIntegrity(store.path), QStringLiteral("ok"));
    std::vector<SourceRow> rows = storedRowsAt(store.path);
    QCOMPARE(rows.size(), ids.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const SourceRecord &record = rows[i].record;
        QVERIFY2(record.status != CheckStatus::kChecking, qPrintable(record.name));
        if (i < size_t(earlier.size()))
            QCOMPARE(record.status, earlier[qsizetype(i)]);
        else if (record.name.startsWith(QStringLiteral("快")))
            QCOMPARE(record.status, expectedByUrl.value(record.url));
        else
            QCOMPARE(record.status, QString());
        if (printed.contains(record.id))
            QCOMPARE(record.status, printed.value(record.id));
    }

    const CliResult next =
        runCli(inHome(store.dir.path(), {QStringLiteral("check"), QStringLiteral("--jobs"), QStringLiteral("8"),
                                         QStringLiteral("--timeout"), QStringLiteral("1000")}));
    QCOMPARE(next.err, QString());
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(next.out.startsWith(QStringLiteral("开始检测: 8 条  同时 8 个  超时 1000 毫秒")), qPrintable(next.out));
    rows = storedRowsAt(store.path);
    for (size_t i = earlier.size() + 12; i < rows.size(); ++i)
        QCOMPARE(rows[i].record.status, CheckStatus::kTimedOut);
}

void TestCliKilled::textExportOverAnOldFile_data()
{
    // Bytes of the new file written beside the old one before the kill.
    QTest::addColumn<qint64>("writtenBytes");
    QTest::newRow("first bytes") << qint64(1);
    QTest::newRow("most of the file") << qint64(5) * 1024 * 1024;
}

// An export killed while it writes over an existing file leaves the old file as it was, or the
// complete new one; never a cut one.
void TestCliKilled::textExportOverAnOldFile()
{
    QFETCH(qint64, writtenBytes);
    TempStore store;
    QVERIFY(fillStore(store, 300000));
    store.connection.Close();
    const QString target = store.dir.filePath(QStringLiteral("有效.txt"));
    const QByteArray old("\xEF\xBB\xBF旧台,http://127.0.0.1/old\r\n");
    QVERIFY(writeBytes(target, old));

    QProcess process;
    startCli(process, inHome(store.dir.path(), {QStringLiteral("export"), target}));
    // The new bytes go to a file of its own beside the target, which may have no name yet: it
    // is found among the files the process holds open.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(process.processId());
    const auto written = [&] {
        for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::Files | QDir::System)) {
            const QString opened = fd.symLinkTarget();
            struct stat info
            {
            };
            if (opened.startsWith(store.dir.path()) && !opened.endsWith(QStringLiteral(".mdb"))
                && !opened.contains(QStringLiteral(".mdb-"))
                && ::stat(QFile::encodeName(fd.filePath()).constData(), &info) == 0 && info.st_size >= writtenBytes)
                return true;
        }
        return false;
    };
    const bool caught = waitWhileRunning(process, written);
    killNow(process);
    const QByteArray after = fileBytes(target);
    if (!caught) {
        // The export finished before the writing could be seen: it must be complete.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY(after.endsWith("台300000,http://127.0.0.1:9/300000\r\n"));
        QSKIP("the export finished before the kill");
    }
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    if (after != old) {
        QVERIFY2(after.startsWith("\xEF\xBB\xBF台1,"), after.left(40).constData());
        QVERIFY2(after.endsWith("台300000,http://127.0.0.1:9/300000\r\n"), after.right(40).constData());
        QCOMPARE(after.count('\n'), 300000);
    }

    const CliResult again = runCli(inHome(store.dir.path(), {QStringLiteral("export"), target}));
    QCOMPARE(again.exitCode, 0);
    const QByteArray complete = fileBytes(target);
    QCOMPARE(complete.count('\n'), 300000);
    if (after != old)
        QCOMPARE(after, complete);
}

QTEST_GUILESS_MAIN(TestCliKilled)
#include "tst_cli_killed.moc"
