// Catches a command-line check that gives local streams other verdicts than expected, differs
// when probes run in parallel, takes other rows than its mode names, ignores pz.ini or its own
// options, stores the probe that Ctrl-C interrupted, or exports other bytes than the valid rows.
#include "cli_runner.h"
#include "peers/stream_peers.h"
#include "temp_store.h"

#include <QElapsedTimer>
#include <QFile>

#include <csignal>

#include <sys/types.h>

namespace {

std::vector<SourceRow> storedRows(TempStore &store)
{
    std::vector<SourceRow> rows;
    SourceStore::readAll(store.connection, rows);
    return rows;
}

// ID -> 检测信息 from the plain progress lines "[k/n]\tID\t检测信息\t...", checking that k counts up.
QMap<qint64, QString> progressLines(const QString &out, int total)
{
    QMap<qint64, QString> verdicts;
    int expected = 1;
    for (const QString &line : out.split(u'\n')) {
        if (!line.startsWith(u'['))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 5 || fields[0] != QStringLiteral("[%1/%2]").arg(expected).arg(total))
            return {};
        ++expected;
        verdicts.insert(fields[1].toLongLong(), fields[2]);
    }
    return verdicts;
}

} // namespace

class TestCliCheck : public QObject
{
    Q_OBJECT
    StreamPeers m_peers;

private slots:
    void initTestCase() { QVERIFY(m_peers.start()); }
    void importCheckExport();
    void modes_data();
    void modes();
    void settingsAndOptions_data();
    void settingsAndOptions();
    void interruptKeepsTheOpenProbe();
    void refusedWriteFails();
    void outcomesFollowTheirSource();
};

// A list goes in through import, is checked one at a time and four at a time with the same
// verdicts, and the valid sources come out as the text export's bytes.
void TestCliCheck::importCheckExport()
{
    const QString valid = QStringLiteral("有效"), failed = QStringLiteral("失效"), timedOut = QStringLiteral("超时");
    const QList<std::pair<QString, QString>> sources{
        {m_peers.validTs(), valid},   {m_peers.audioOnlyTs(), valid}, {m_peers.hlsPlaylist(), valid},
        {m_peers.notFound(), failed}, {m_peers.refused(), failed},    {m_peers.silent(), timedOut},
        {m_peers.htmlPage(), failed}, {m_peers.validTs(1), valid},
    };
    QByteArray list("#EXTM3U\r\n");
    QByteArray exported("\xEF\xBB\xBF");
    for (int i = 0; i < sources.size(); ++i) {
        const QByteArray line = QStringLiteral("台%1,%2\r\n").arg(i + 1).arg(sources[i].first).toUtf8();
        list += line;
        if (sources[i].second == valid)
            exported += line;
    }

    QList<QStringList> verdictsOfRuns;
    for (const int jobs : {1, 4}) {
        TempStore store;
        const QString home = store.dir.path();
        const QString listPath = store.dir.filePath(QStringLiteral("list.txt"));
        QFile file(listPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(list);
        file.close();
        const CliResult imported = runCli(inHome(home, {QStringLiteral("import"), listPath}));
        QCOMPARE(imported.exitCode, 0);

        const CliResult checked =
            runCli(inHome(home, {QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--jobs"),
                                 QString::number(jobs), QStringLiteral("--timeout"), QStringLiteral("1500")}));
        QCOMPARE(checked.err, QString());
        QCOMPARE(checked.exitCode, 0);
        const QStringList lines = checked.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("开始检测: 8 条  同时 %1 个  超时 1500 毫秒").arg(jobs));
        QCOMPARE(lines[lines.size() - 2], QStringLiteral("节目源检测完毕！  共检测:8条"));
        QVERIFY2(lines.last().startsWith(QStringLiteral("有效:4  超时:1  失效:3  用时:")), qPrintable(lines.last()));

        const std::vector<SourceRow> rows = storedRows(store);
        QCOMPARE(rows.size(), size_t(sources.size()));
        QStringList verdicts;
        QMap<qint64, QString> stored;
        for (size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].record.url, sources[qsizetype(i)].first);
            QCOMPARE(rows[i].record.status, sources[qsizetype(i)].second);
            verdicts << rows[i].record.status;
            stored.insert(rows[i].record.id, rows[i].record.status);
        }
        QCOMPARE(progressLines(checked.out, 8), stored);
        verdictsOfRuns << verdicts;

        const CliResult exportedRun =
            runCli(inHome(home, {QStringLiteral("export"), store.dir.filePath(QStringLiteral("有效"))}));
        QCOMPARE(exportedRun.exitCode, 0);
        QCOMPARE(fileBytes(store.dir.filePath(QStringLiteral("有效.txt"))), exported);
    }
    QCOMPARE(verdictsOfRuns[1], verdictsOfRuns[0]);
}

void TestCliCheck::modes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("taken"); // positions in the seeded store, from 0
    QTest::newRow("unchecked by default") << QStringList{} << QList<int>{3};
    QTest::newRow("all") << QStringList{QStringLiteral("--all")} << QList<int>{0, 1, 2, 3};
    QTest::newRow("failed") << QStringList{QStringLiteral("--status"), QStringLiteral("failed")} << QList<int>{2};
    QTest::newRow("timeout") << QStringList{QStringLiteral("--status=timeout")} << QList<int>{1};
    QTest::newRow("any text of 检测信息")
        << QStringList{QStringLiteral("--status"), QStringLiteral("12ms")} << QList<int>{0};
}

// Each mode takes its rows and no others; the rows it leaves keep their texts.
void TestCliCheck::modes()
{
    QFETCH(QStringList, options);
    QFETCH(QList<int>, taken);
    TempStore store;
    const QStringList before{QStringLiteral("有效 12MS"), QStringLiteral("超时"), QStringLiteral("失效"), QString()};
    QList<std::tuple<QString, QString, QString>> seeds;
    for (int i = 0; i < before.size(); ++i)
        seeds << std::make_tuple(QStringLiteral("台%1").arg(i + 1), m_peers.refused(), before[i]);
    const std::vector<qint64> ids = store.add(seeds);

    const CliResult result = runCli(inHome(store.dir.path(), QStringList{QStringLiteral("check")} + options));
    QCOMPARE(result.exitCode, 0);
    QMap<qint64, QString> expectedLines;
    for (int r : taken)
        expectedLines.insert(ids[size_t(r)], QStringLiteral("失效"));
    QCOMPARE(progressLines(result.out, int(taken.size())), expectedLines);
    const std::vector<SourceRow> rows = storedRows(store);
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(rows[size_t(i)].record.status, taken.contains(i) ? QStringLiteral("失效") : before[i]);
}

void TestCliCheck::settingsAndOptions_data()
{
    QTest::addColumn<bool>("writeSettings"); // pz.ini asks for size, delay, 4 s and two jobs
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("verdict"); // a pattern
    const QString measured = QStringLiteral("^有效 \\d+MS 宽:640 高:360$");
    QTest::newRow("defaults without pz.ini")
        << false << QStringList{} << QStringLiteral("开始检测: 1 条  同时 1 个  超时 30000 毫秒")
        << QStringLiteral("^有效$");
    QTest::newRow("from pz.ini") << true << QStringList{} << QStringLiteral("开始检测: 1 条  同时 2 个  超时 4000 毫秒")
                                 << measured;
    QTest::newRow("from the options") << false << QStringList{QStringLiteral("--size"),    QStringLiteral("--delay"),
                                                              QStringLiteral("--jobs"),    QStringLiteral("3"),
                                                              QStringLiteral("--timeout"), QStringLiteral("5000")}
                                      << QStringLiteral("开始检测: 1 条  同时 3 个  超时 5000 毫秒") << measured;
    QTest::newRow("options over pz.ini") << true
                                         << QStringList{QStringLiteral("--jobs=1"), QStringLiteral("--timeout=2500")}
                                         << QStringLiteral("开始检测: 1 条  同时 1 个  超时 2500 毫秒") << measured;
}

// pz.ini gives the defaults and the options override them for the run only: pz.ini is never
// written.
void TestCliCheck::settingsAndOptions()
{
    QFETCH(bool, writeSettings);
    QFETCH(QStringList, options);
    QFETCH(QString, banner);
    QFETCH(QString, verdict);
    TempStore store;
    const QString ini = store.dir.filePath(QStringLiteral("pz.ini"));
    if (writeSettings) {
        QVERIFY(writeIni(store.dir.path(), [](Settings &settings) {
            settings.checkPictureSize = 1;
            settings.showDelay = 1;
            settings.checkWaitMs = 4000;
            settings.sizeWaitMs = 5000;
            settings.checkJobs = 2;
        }));
    }
    const QByteArray iniBefore = fileBytes(ini);
    const std::vector<qint64> ids = store.add({{QStringLiteral("好"), m_peers.validTs(), QString()}});

    const CliResult result = runCli(inHome(store.dir.path(), QStringList{QStringLiteral("check")} + options));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out.section(u'\n', 0, 0), banner);
    const QString status = storedRows(store).front().record.status;
    QVERIFY2(QRegularExpression(verdict).match(status).hasMatch(), qPrintable(status));
    QCOMPARE(progressLines(result.out, 1), (QMap<qint64, QString>{{ids[0], status}}));
    QCOMPARE(QFileInfo::exists(ini), writeSettings);
    QCOMPARE(fileBytes(ini), iniBefore);
}

// Ctrl-C ends the run soon: the outcome already there is stored, the probe it interrupted keeps
// its old text, and the rows after it are not touched.
void TestCliCheck::interruptKeepsTheOpenProbe()
{
    TempStore store;
    const std::vector<qint64> ids = store.add({{QStringLiteral("好"), m_peers.validTs(), QStringLiteral("失效")},
                                               {QStringLiteral("静"), m_peers.silent(), QStringLiteral("有效")},
                                               {QStringLiteral("后"), m_peers.validTs(1), QString()}});
    QProcess process;
    prepareCli(process);
    process.setArguments(inHome(store.dir.path(), {QStringLiteral("check"), QStringLiteral("--all"),
                                                   QStringLiteral("--timeout"), QStringLiteral("30000")}));
    process.start();
    QVERIFY(process.waitForStarted());
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains("[1/3]") && clock.elapsed() < 20000) {
        process.waitForReadyRead(200);
        out += process.readAllStandardOutput();
    }
    QVERIFY2(out.contains("[1/3]"), out.constData());
    QTest::qWait(800); // the silent source is being probed now
    QCOMPARE(storedRows(store)[1].record.status, QStringLiteral("有效"));
    ::kill(pid_t(process.processId()), SIGINT);
    clock.restart();
    QVERIFY(process.waitForFinished(10000));
    QVERIFY(clock.elapsed() < 5000);
    out += process.readAllStandardOutput();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);

    const std::vector<SourceRow> rows = storedRows(store);
    QCOMPARE(rows[0].record.status, QStringLiteral("有效"));
    QCOMPARE(rows[1].record.status, QStringLiteral("有效"));
    QCOMPARE(rows[2].record.status, QString());
    const QString text = QString::fromUtf8(out);
    QCOMPARE(progressLines(text, 3), (QMap<qint64, QString>{{ids[0], QStringLiteral("有效")}}));
    QVERIFY2(text.contains(QStringLiteral("节目源检测完毕！  共检测:2条\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("检测已中断: 1 条未完成")), qPrintable(text));
}

// A store that refuses the outcomes makes the check fail, with one line that says so.
void TestCliCheck::refusedWriteFails()
{
    TempStore store;
    store.add({{QStringLiteral("坏"), m_peers.refused(), QStringLiteral("旧")},
               {QStringLiteral("也坏"), m_peers.notFound(), QStringLiteral("旧")}});
    QVERIFY(store.connection.Execute(QStringLiteral("CREATE TRIGGER keep BEFORE UPDATE OF 检测信息 ON 电视直播源 "
                                                    "BEGIN SELECT RAISE(ABORT, 'read only'); END")));
    const CliResult result = runCli(inHome(store.dir.path(), {QStringLiteral("check"), QStringLiteral("--all")}));
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.errorLines().size(), 1);
    QVERIFY2(result.err.contains(QStringLiteral("2 条检测结果未能存入")), qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("（read only）")), qPrintable(result.err)); // and why
    for (const SourceRow &row : storedRows(store))
        QCOMPARE(row.record.status, QStringLiteral("旧"));
}

// Another program works on the store while the check runs: it points one row at another address
// (as an edit in the window does), deletes one, clears and imports afresh. An outcome belongs to
// the address that was probed: it lands neither on the edited row nor on a new row, and rows
// gone meanwhile do not make the check fail.
void TestCliCheck::outcomesFollowTheirSource()
{
    TempStore store;
    const std::vector<qint64> ids = store.add({{QStringLiteral("改"), m_peers.silent(0), QString()},
                                               {QStringLiteral("删"), m_peers.silent(1), QString()},
                                               {QStringLiteral("留"), m_peers.silent(2), QString()}});
    QProcess check;
    prepareCli(check);
    check.setArguments(
        inHome(store.dir.path(), {QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--jobs"),
                                  QStringLiteral("3"), QStringLiteral("--timeout"), QStringLiteral("2500")}));
    check.start();
    // The rows are read once the first line is out; the silent peers keep every probe open.
    while (!check.canReadLine() && check.waitForReadyRead(20000)) {
    }
    QVERIFY2(check.readLine().startsWith("开始检测: 3 条"), "the check did not start");
    const QString edited = m_peers.validTs(7);
    QVERIFY(SourceStore::updateEditableFields(store.connection, ids[0], QStringLiteral("改"), edited,
                                              QStringLiteral("2014年7月6日")));
    QVERIFY(SourceStore::deleteIds(store.connection, {ids[1]}));
    const QString listPath = store.dir.filePath(QStringLiteral("again.txt"));
    QFile list(listPath);
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QStringLiteral("新1,%1\r\n新2,%2\r\n").arg(m_peers.silent(1), m_peers.silent(2)).toUtf8());
    list.close();
    QVERIFY(check.state() == QProcess::Running);
    QCOMPARE(runCli(inHome(store.dir.path(), {QStringLiteral("import"), listPath})).exitCode, 0);

    QVERIFY(check.state() == QProcess::NotRunning || check.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(check.readAllStandardError()), QString());
    QCOMPARE(check.exitCode(), 0);
    const std::vector<SourceRow> rows = storedRows(store);
    QCOMPARE(rows.size(), size_t(4));
    QCOMPARE(rows[0].record.url, edited);
    QCOMPARE(rows[0].record.status, QString());
    QCOMPARE(rows[1].record.id, ids[2]);
    QCOMPARE(rows[1].record.status, QStringLiteral("超时"));
    for (size_t i = 2; i < rows.size(); ++i) {
        QVERIFY(rows[i].record.id > ids[2]);
        QCOMPARE(rows[i].record.status, QString());
    }
}

QTEST_GUILESS_MAIN(TestCliCheck)
#include "tst_cli_check.moc"
