// Catches an import that loses or mangles rows on their way to the store, reports success when
// nothing was stored, leaves half a run (or an overwritten old row) behind after a failure, or
// lets two imports interleave.
#include "base/status_line.h"
#include "import/text_import.h"
#include "import/text_import_queue.h"
#include "store/db_recordset.h"
#include "temp_store.h"

#include "status_recorder.h"
#include <QMutex>

#include <QtTest>

#include <tuple>

namespace {

using Row = std::tuple<QString, QString, QString, bool>; // name, url, add time, status is null

// Reads every row of 电视直播源 in ID order as name, address, add time and whether 检测信息 is null; a
// failed query yields an empty list, which then fails the comparison it feeds.
QList<Row> storedRows(DbConnection &connection)
{
    QList<Row> rows;
    auto result =
        connection.Execute("SELECT 节目名称, 直播地址, 添加时间, 检测信息 IS NULL FROM 电视直播源 ORDER BY ID");
    if (!result)
        return rows;
    // MoveFirst fails on an empty table, so the loop then ends without reading any field.
    for (bool ok = result->MoveFirst(); ok && !result->IsEOF(); ok = result->MoveNext())
        rows << Row{result->GetFieldByIndex(0).toString(), result->GetFieldByIndex(1).toString(),
                    result->GetFieldByIndex(2).toString(), result->GetFieldByIndex(3).toBool()};
    return rows;
}

// Every text the status line was given, from any thread.
qint64 fixedClock()
{
    // A fixed instant with a 250 ms fraction: every line of a run reads the same time, and the
    // expected texts show that seconds are kept and milliseconds dropped.
    return QDateTime(QDate(2014, 7, 6), QTime(9, 5, 3, 250)).toMSecsSinceEpoch();
}

} // namespace

class TestTextImport : public QObject
{
    Q_OBJECT
private slots:
    void storesEveryAcceptedLine();
    void nothingToImportStillReports_data();
    void nothingToImportStillReports();
    void addTimeTakenForEachLine();
    void failedRowRollsBackTheRun_data();
    void failedRowRollsBackTheRun();
    void unusableStoreIsReported_data();
    void unusableStoreIsReported();
    void cancelledRunStoresNothing();
    void hugeAndBinaryInputs();
    void queuedImportsDoNotInterleave();
    void destroyedQueueLeavesNoHalfRun();
};

void TestTextImport::storesEveryAcceptedLine()
{
    TempStore store;
    store.add({{"旧", "http://old/", QString()}});
    StatusLine status;
    StatusRecorder recorder(status);
    // Six lines: the M3U tag and the empty line left by a CR followed by CR LF are refused, the
    // repeated CCTV-1 is stored again, and the last line needs no line end, so four are accepted.
    const QString text = "CCTV-1,http://h/1\r\n"
                         "#EXTM3U\n"
                         "湖南卫视rtp://h/2\r"
                         "\r\n"
                         "😀Ελληνικά,http://h/😀 x\n"
                         "CCTV-1,http://h/1";

    const TextImportResult result = ImportTextSources(text, store.path, status, fixedClock);

    QVERIFY(result.stored);
    QCOMPARE(result.accepted, 4);
    const QString time = "2014年7月6日9时5分3秒";
    // The old row stays first with its status still null; new rows keep input order, and the emoji
    // address loses its blank.
    const QList<Row> expected{{"旧", "http://old/", "2014年7月6日", true},
                              {"CCTV-1", "http://h/1", time, true},
                              {"湖南卫视", "rtp://h/2", time, true},
                              {"😀Ελληνικά", "http://h/😀x", time, true},
                              {"CCTV-1", "http://h/1", time, true}};
    QCOMPARE(storedRows(store.connection), expected);
    // There are exactly two status texts: the busy notice, then the finish notice carrying the
    // count.
    QCOMPARE(recorder.texts(), (QStringList{"当前正在导入节目源数据中 请勿操作其他功能！",
                                            "节目源导入完毕！ 共导入:4条 正在刷新列表..."}));
}

void TestTextImport::nothingToImportStillReports_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("only line ends") << "\r\n\n\r";
    // Playlist markers that are not where a playlist puts them leave the list a plain one.
    QTest::newRow("no addresses") << "CCTV-1 http:/h\n#EXTM3U\n央视频道#genre#";
    // A NUL between the comma and the address leaves the line unaccepted.
    QTest::newRow("zero before the address") << QString("CCTV,") + QChar(u'\0') + "http://h/1";
}

void TestTextImport::nothingToImportStillReports()
{
    QFETCH(QString, text);
    TempStore store;
    StatusLine status;
    StatusRecorder recorder(status);
    const TextImportResult result = ImportTextSources(text, store.path, status, fixedClock);
    // An import that finds nothing to store still counts as stored, and its second status text is
    // a finish notice with 0.
    QVERIFY(result.stored);
    QCOMPARE(result.accepted, 0);
    QCOMPARE(store.count(), 0);
    QCOMPARE(recorder.texts().value(1), "节目源导入完毕！ 共导入:0条 正在刷新列表...");
}

void TestTextImport::addTimeTakenForEachLine()
{
    TempStore store;
    StatusLine status;
    // Each line takes the clock anew: 9:04:59.6, then 0.5 s later for each line.
    qint64 now = QDateTime(QDate(2014, 7, 6), QTime(9, 4, 59, 600)).toMSecsSinceEpoch();
    // The clock adds 500 ms before returning, so the four lines read 5:00.1, 5:00.6, 5:01.1 and
    // 5:01.6; fractions are dropped and zero seconds are left out of the text.
    const ImportClock ticking = [&now] {
        now += 500;
        return now;
    };
    QVERIFY(ImportTextSources(u"a,http://h/1\nb,http://h/2\nc,http://h/3\nd,http://h/4", store.path, status, ticking)
                .stored);
    QStringList times;
    for (const Row &row : storedRows(store.connection))
        times << std::get<2>(row);
    QCOMPARE(times, (QStringList{"2014年7月6日9时5分", "2014年7月6日9时5分", "2014年7月6日9时5分1秒",
                                 "2014年7月6日9时5分1秒"}));
}

void TestTextImport::failedRowRollsBackTheRun_data()
{
    QTest::addColumn<QString>("text");
    // The refused row sits first, in the middle or last, so rows inserted both before and after it
    // in the same run must be undone.
    QTest::newRow("bad first") << "x,http://bad/\nb,http://ok/2\nc,http://ok/3";
    QTest::newRow("bad in the middle") << "a,http://ok/1\nx,http://bad/\nc,http://ok/3";
    QTest::newRow("bad last") << "a,http://ok/1\nb,http://ok/2\nx,http://bad/";
}

void TestTextImport::failedRowRollsBackTheRun()
{
    QFETCH(QString, text);
    TempStore store;
    // One old row has a status and one has none; both must come back exactly as they were.
    store.add({{"旧1", "http://old/1", "有效"}, {"旧2", "http://old/2", QString()}});
    const QList<Row> before = storedRows(store.connection);
    QVERIFY(
        store.connection.Execute("CREATE TRIGGER refuse BEFORE INSERT ON 电视直播源 WHEN NEW.直播地址 = 'http://bad/' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    StatusLine status;
    StatusRecorder recorder(status);

    const TextImportResult result = ImportTextSources(text, store.path, status, fixedClock);

    // A failed run reports nothing stored and zero accepted, ends on the failure notice and never
    // shows a finish notice.
    QVERIFY(!result.stored);
    QCOMPARE(result.accepted, 0);
    QVERIFY(result.error.contains("refused"));
    QCOMPARE(storedRows(store.connection), before);
    QVERIFY(recorder.texts().last().startsWith("节目源导入失败！"));
    QVERIFY(!recorder.texts().join(u'|').contains("导入完毕"));
}

void TestTextImport::unusableStoreIsReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("not a database") << "junk";
    QTest::newRow("database without the table") << "other";
}

void TestTextImport::unusableStoreIsReported()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.path() + "/节目源.mdb";
    const QByteArray junk(4096, 'x');
    // Every kind except "missing" creates the file empty first; only "junk" then fills it with
    // 4096 bytes.
    if (kind != "missing") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == "junk")
            file.write(junk);
    }
    // The test expects OpenJet to accept the empty file and give it a database that holds only the
    // notes table.
    if (kind == "other") {
        DbConnection other;
        QVERIFY(other.OpenJet(path));
        QVERIFY(other.Execute("CREATE TABLE notes (text TEXT)"));
        QVERIFY(other.Execute("INSERT INTO notes VALUES ('kept')"));
    }
    StatusLine status;
    const TextImportResult result = ImportTextSources(u"a,http://h/1", path, status, fixedClock);
    QVERIFY(!result.stored);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(status.text().startsWith("节目源导入失败！"));
    // The import must not create a missing store, and it must leave an existing file in place.
    QCOMPARE(QFile::exists(path), kind != "missing");
    if (kind == "junk") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The junk file must read back byte for byte.
        QCOMPARE(file.readAll(), junk);
    }
    if (kind == "other") {
        DbConnection other;
        QVERIFY(other.OpenJet(path));
        auto notes = other.Execute("SELECT text FROM notes");
        QVERIFY(notes && notes->MoveFirst());
        QCOMPARE(notes->GetFieldByIndex(0).toString(), "kept");
        // The notes row must survive, and the import must not have added its own table to this
        // database.
        QVERIFY(!other.Execute("SELECT * FROM 电视直播源"));
    }
}

void TestTextImport::cancelledRunStoresNothing()
{
    TempStore store;
    StatusLine status;
    // The flag is already set before the call, so the run must end cancelled with no row
    // committed.
    std::atomic<bool> cancel{true};
    const TextImportResult result =
        ImportTextSources(u"a,http://h/1\nb,http://h/2", store.path, status, fixedClock, &cancel);
    QVERIFY(result.cancelled);
    QVERIFY(!result.stored);
    QCOMPARE(store.count(), 0);
    QVERIFY(!status.text().contains("导入完毕"));
}

void TestTextImport::hugeAndBinaryInputs()
{
    TempStore store;
    StatusLine status;

    // One line of 10 MB.
    const QString longUrl = "http://h/" + QString(10 * 1024 * 1024, u'a');
    TextImportResult result = ImportTextSources(QString(QString("长,") + longUrl), store.path, status, fixedClock);
    QVERIFY(result.stored);
    QCOMPARE(result.accepted, 1);
    auto length = store.connection.Execute("SELECT length(直播地址), 节目名称 FROM 电视直播源");
    QVERIFY(length && length->MoveFirst());
    QCOMPARE(length->GetFieldByIndex(0).toLongLong(), longUrl.size());
    QCOMPARE(length->GetFieldByIndex(1).toString(), "长");

    // Binary noise read as text, with "://" sprinkled in.
    QString noise(1 << 20, Qt::Uninitialized);
    quint32 seed = 7;
    for (QChar &c : noise) {
        seed = seed * 1103515245u + 12345u;
        // (seed >> 8) % 0xD000 + 1 lies in 1..0xD000, below the surrogate range, so the noise
        // holds no NUL and no lone surrogate halves.
        c = QChar(char16_t((seed >> 8) % 0xD000 + 1));
    }
    // Writes "://" every 5000 characters starting at 1000, 210 times in all, so some noise lines
    // can be accepted.
    for (qsizetype i = 1000; i + 3 < noise.size(); i += 5000)
        noise.replace(i, 3, QStringLiteral("://"));
    result = ImportTextSources(noise, store.path, status, fixedClock);
    QVERIFY(result.stored);
    // Whatever the noise yields, the store must hold exactly the long row plus the reported count.
    QCOMPARE(store.count(), 1 + result.accepted);

    // A list with LF line ends is many lines, not one.
    QString list;
    // 100000 LF-only lines must give 100000 rows; a cutter that saw one line would give at most
    // one.
    for (int i = 0; i < 100000; ++i)
        list += QString("频道%1,http://h/%1\n").arg(i);
    const qint64 before = store.count();
    result = ImportTextSources(list, store.path, status, fixedClock);
    QCOMPARE(result.accepted, 100000);
    QCOMPARE(store.count(), before + 100000);
}

void TestTextImport::queuedImportsDoNotInterleave()
{
    TempStore store;
    StatusLine status;
    StatusRecorder recorder(status);
    QMutex mutex;
    QList<int> storedCounts;
    {
        // The callback may run on another thread, so the list it fills is guarded by the mutex.
        TextImportQueue queue(store.path, status, fixedClock, [&](const TextImportResult &result) {
            QMutexLocker lock(&mutex);
            storedCounts << result.accepted;
        });
        QString first, second;
        for (int i = 0; i < 20000; ++i) {
            first += QString("A%1,http://a/%1\r\n").arg(i);
            second += QString("B%1,http://b/%1\r\n").arg(i);
        }
        queue.enqueue(first);
        queue.enqueue(second);
        // busy() must already be true right after enqueueing; the wait then allows a minute for
        // both runs.
        QVERIFY(queue.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!queue.busy(), 60000);
    }
    // The queue has been destroyed by this point, so both callbacks have run, each reporting its
    // own 20000.
    QCOMPARE(storedCounts, (QList<int>{20000, 20000}));
    // The largest ID among the first run's rows must be below the smallest among the second's, so
    // no B row was inserted before the last A row.
    auto order = store.connection.Execute("SELECT max(ID) FROM 电视直播源 WHERE 节目名称 LIKE 'A%' "
                                          "UNION ALL SELECT min(ID) FROM 电视直播源 WHERE 节目名称 LIKE 'B%'");
    QVERIFY(order && order->MoveFirst());
    const qint64 lastOfFirst = order->GetFieldByIndex(0).toLongLong();
    QVERIFY(order->MoveNext());
    QVERIFY(lastOfFirst < order->GetFieldByIndex(0).toLongLong());
    const QStringList texts = recorder.texts();
    // The status texts must strictly alternate: busy, finish, busy, finish.
    QCOMPARE(texts, (QStringList{ImportTexts::kImporting, ImportTexts::finished(20000), ImportTexts::kImporting,
                                 ImportTexts::finished(20000)}));
}

void TestTextImport::destroyedQueueLeavesNoHalfRun()
{
    TempStore store;
    StatusLine status;
    QString list;
    for (int i = 0; i < 300000; ++i)
        list += QString("频道%1,http://h/%1\r\n").arg(i);
    {
        // No result callback is passed.
        TextImportQueue queue(store.path, status, fixedClock, nullptr);
        queue.enqueue(list);
        queue.enqueue(list);
        // Waits until the first run shows its busy notice, then leaves the scope while that run is
        // still under way.
        QTRY_VERIFY(status.text() == ImportTexts::kImporting);
    }
    // The run in progress is cancelled whole and the waiting one never starts.
    const qint64 count = store.count();
    // 300000 allows the first run to finish before the queue is destroyed; any other count, such
    // as 600000 or a partial run, fails and is printed.
    QVERIFY2(count == 0 || count == 300000, qPrintable(QString::number(count)));
}

QTEST_GUILESS_MAIN(TestTextImport)
#include "tst_text_import.moc"
