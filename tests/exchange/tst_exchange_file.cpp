// Catches an exchange export or import that loses or reorders rows, keeps the file's IDs, confuses
// NULL with empty text, changes the file it reads, stores part of a file, builds SQL from a
// file's text, or refuses a file only because it lacks the store's newer columns.
#include "exchange/exchange_export.h"
#include "exchange/exchange_import.h"
#include "exchange/exchange_texts.h"
#include "exchange_fixtures.h"
#include "hostile_places.h"
#include "status_recorder.h"
#include "store/db_recordset.h"
#include "store/source_store.h"
#include "temp_store.h"

#include <QtTest>

using namespace ExchangeFixtures;

// These tests call the export and import functions directly, with no UI. Each test uses its own
// temporary files and its own store.
class TestExchangeFile : public QObject
{
    Q_OBJECT
private slots:
    void roundTripKeepsTextsAndGivesNewIdsInOrder();
    void roundTripKeepsWhatPlaylistEntriesCarry();
    void exportNumbersFromOneAndAlwaysAppendsTheExtension();
    void exportOfNoRowsLeavesTheEmptyTemplateTable();
    void exportFailureIsReportedNotSuccess();
    void importKeepsNullApartFromEmptyAndLeavesTheFileAsItWas();
    void importCopiesSharedColumnsByName();
    void importLeavesNoRowChecking();
    void importRefusesAFileLackingOneOfTheFourTexts();
    void importFailingHalfwayStoresNothing();
    void importFollowsTheFilesIdOrder();
    void importCancelledStoresNothing();
    void importCancelledWhileCopyingStoresNothing();
    void importReadsFilesWhoseNamesLookLikeUriParts_data();
    void importReadsFilesWhoseNamesLookLikeUriParts();
    void exportReplacesAnOldFileOnlyWhenComplete_data();
    void exportReplacesAnOldFileOnlyWhenComplete();
    void exportFromTheStoreTakesItsRowsAsTheyAre();

private:
    StatusLine m_status;
};

void TestExchangeFile::roundTripKeepsTextsAndGivesNewIdsInOrder()
{
    QTemporaryDir dir;
    ExchangeExportJob job;
    job.chosenName = dir.filePath(QStringLiteral("节目"));
    // The third record has null texts. Because the later comparison uses value_or("<NULL>")
    // against QString(), which equals "", a null QString must be stored as empty text rather than
    // NULL.
    job.records = {record(QStringLiteral("甲台"), QStringLiteral("http://127.0.0.1/a"), QStringLiteral("2014年7月6日"),
                          QStringLiteral("有效 88MS")),
                   record(QStringLiteral("乙台 📺"), QStringLiteral("rtmp://127.0.0.1/b"), QStringLiteral("昨天"),
                          QStringLiteral("失效")),
                   record(QStringLiteral("丙"), QStringLiteral("http://127.0.0.1/c#d"), QString(), QString())};
    // The recorder keeps every status text in order: two texts from the export, then the texts
    // from the import.
    StatusRecorder recorder(m_status);
    const ExchangeExportResult exported = ExportExchangeFile(job, m_status);
    QVERIFY2(exported.written, qPrintable(exported.error));
    QCOMPARE(exported.path, job.chosenName + QStringLiteral(".LSX"));
    QCOMPARE(recorder.texts(), (QStringList{QStringLiteral("正在导出节目源请耐心等待....."),
                                            QStringLiteral("小枢匣格式 节目源导出成功！")}));

    TempStore target;
    // The store is given IDs 1 and 2, and row 2 is then deleted. The first imported row must
    // therefore get ID 3, not 2.
    target.add({{QStringLiteral("已有"), QStringLiteral("http://127.0.0.1/old"), QStringLiteral("有效")}});
    target.add({{QStringLiteral("已有二"), QStringLiteral("http://127.0.0.1/old2"), QString()}});
    target.connection.Execute(QStringLiteral("DELETE FROM 电视直播源 WHERE ID = 2"));
    const ExchangeImportResult imported = ImportExchangeFile(exported.path, target.path, m_status);
    QVERIFY2(imported.stored, qPrintable(imported.error));
    QCOMPARE(imported.count, 3);
    // Index 2 is the import's first text, after the export's two texts.
    QCOMPARE(recorder.texts().at(2), QStringLiteral("检测到 3 条数据正在载入中请耐心等待...."));
    QVERIFY(recorder.texts().last().startsWith(QStringLiteral("数据载入完毕！ 共载入节目源:3条  耗时:")));
    QVERIFY(recorder.texts().last().endsWith(QStringLiteral("秒")));

    // New IDs follow the store's own numbering (2 was used once and is not given again).
    const std::vector<FileRow> rows = readRows(target.path);
    QCOMPARE(rows.size(), size_t(4));
    QCOMPARE(imported.rows.size(), size_t(3));
    for (size_t i = 0; i < 3; ++i) {
        // rows[0] is the row that was already in the store, so the imported rows start at index 1
        // with IDs 3, 4 and 5.
        const FileRow &stored = rows[i + 1];
        const SourceRecord &sent = job.records[i];
        QCOMPARE(stored.id, qint64(3 + i));
        QCOMPARE(imported.rows[i].record.id, stored.id);
        QCOMPARE(stored.name.value_or(QStringLiteral("<NULL>")), sent.name);
        QCOMPARE(stored.url.value_or(QStringLiteral("<NULL>")), sent.url);
        QCOMPARE(stored.addTime.value_or(QStringLiteral("<NULL>")), sent.addTime);
        QCOMPARE(stored.status.value_or(QStringLiteral("<NULL>")), sent.status);
        QCOMPARE(imported.rows[i].record.name, sent.name);
        QCOMPARE(imported.rows[i].record.status, sent.status);
    }
}

// Catches an exchange file that drops a playlist entry's group, attributes, option lines or note,
// or turns a plain source's missing playlist texts into empty ones.
void TestExchangeFile::roundTripKeepsWhatPlaylistEntriesCarry()
{
    QTemporaryDir dir;
    ExchangeExportJob job;
    job.chosenName = dir.filePath(QStringLiteral("列表"));
    SourceRecord entry = record(QStringLiteral("CCTV-1"), QStringLiteral("http://127.0.0.1/1"), QString(), QString());
    entry.setGroup(QStringLiteral("央视 频道"));
    entry.setAttributes(QStringLiteral("-1 tvg-id=\"c1\" tvg-logo=\"http://127.0.0.1/l.png\""));
    entry.setOptions(QStringLiteral("#EXTVLCOPT:http-user-agent=UA\n#EXTGRP:央视 频道"));
    entry.setNote(QStringLiteral("线路1"));
    // The second record sets no playlist texts. It serves as the plain source whose empty playlist
    // texts must stay missing.
    job.records = {entry, record(QStringLiteral("纯文本"), QStringLiteral("http://127.0.0.1/2"), QString(), QString())};
    const ExchangeExportResult exported = ExportExchangeFile(job, m_status);
    QVERIFY2(exported.written, qPrintable(exported.error));

    TempStore target;
    const ExchangeImportResult imported = ImportExchangeFile(exported.path, target.path, m_status);
    QVERIFY2(imported.stored, qPrintable(imported.error));
    std::vector<SourceRow> stored;
    QVERIFY(SourceStore::readAll(target.connection, stored));
    QCOMPARE(stored.size(), size_t(2));
    const std::vector<SourceRow> &storedRows = stored;
    // Both the rows read back from the store and the rows that the import returns must carry all
    // four playlist texts.
    for (const std::vector<SourceRow> *rows : {&storedRows, &imported.rows}) {
        const SourceRecord &got = rows->at(0).record;
        QCOMPARE(got.group(), entry.group());
        QCOMPARE(got.attributes(), entry.attributes());
        QCOMPARE(got.options(), entry.options());
        QCOMPARE(got.note(), entry.note());
        QVERIFY(rows->at(1).record.group().isEmpty());
    }
    DbRecordset plain;
    // Only the plain record may have all four playlist columns NULL. A count of 1 therefore shows
    // that its unset texts were stored as NULL and not as ''.
    QVERIFY(plain.Open(QStringLiteral("SELECT COUNT(*) FROM 电视直播源 WHERE 分组 IS NULL AND 属性 IS NULL AND "
                                      "选项 IS NULL AND 备注 IS NULL"),
                       target.connection, true));
    QCOMPARE(plain.GetFieldByIndex(0).toInt(), 1);
}

void TestExchangeFile::exportNumbersFromOneAndAlwaysAppendsTheExtension()
{
    QTemporaryDir dir;
    ExchangeExportJob job;
    // Even a chosen name that already has an extension gets ".LSX" added, giving "list.txt.LSX".
    job.chosenName = dir.filePath(QStringLiteral("list.txt"));
    job.records = {record(QStringLiteral("一"), QStringLiteral("http://127.0.0.1/1"), QString(), QString()),
                   record(QStringLiteral("三"), QStringLiteral("http://127.0.0.1/3"), QString(), QString())};
    // An older file of that name is replaced, not added to.
    QVERIFY(QFile(dir.filePath(QStringLiteral("list.txt.LSX"))).open(QIODevice::WriteOnly));
    const ExchangeExportResult result = ExportExchangeFile(job, m_status);
    QVERIFY2(result.written, qPrintable(result.error));
    QCOMPARE(QFileInfo(result.path).fileName(), QStringLiteral("list.txt.LSX"));
    const std::vector<FileRow> rows = readRows(result.path);
    QCOMPARE(rows.size(), size_t(2));
    // The names skip from 一 to 三, but the IDs still run 1 and 2.
    QCOMPARE(rows[0].id, 1);
    QCOMPARE(rows[0].name, QStringLiteral("一"));
    QCOMPARE(rows[1].id, 2);
    QCOMPARE(rows[1].name, QStringLiteral("三"));
    // The file is one file: no journal or WAL left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("list.txt.LSX")});
}

void TestExchangeFile::exportOfNoRowsLeavesTheEmptyTemplateTable()
{
    QTemporaryDir dir;
    ExchangeExportJob job;
    job.chosenName = dir.filePath(QStringLiteral("empty"));
    // With no records, the export still writes the template table. Importing that file is stored
    // successfully with a count of 0.
    const ExchangeExportResult result = ExportExchangeFile(job, m_status);
    QVERIFY(result.written);
    QCOMPARE(m_status.text(), QStringLiteral("小枢匣格式 节目源导出成功！"));
    QVERIFY(readRows(result.path).empty());
    TempStore target;
    const ExchangeImportResult imported = ImportExchangeFile(result.path, target.path, m_status);
    QVERIFY(imported.stored);
    QCOMPARE(imported.count, 0);
}

void TestExchangeFile::exportFailureIsReportedNotSuccess()
{
    QTemporaryDir dir;
    ExchangeExportJob job;
    // The folder does not exist, so the file cannot be written. The status must report failure and
    // name "out.LSX", not just "out".
    job.chosenName = dir.filePath(QStringLiteral("no-such-folder/out"));
    job.records = {record(QStringLiteral("一"), QStringLiteral("http://127.0.0.1/1"), QString(), QString())};
    const ExchangeExportResult result = ExportExchangeFile(job, m_status);
    QVERIFY(!result.written);
    QVERIFY(m_status.text().startsWith(QStringLiteral("小枢匣格式 节目源导出失败！")));
    QVERIFY2(m_status.text().contains(QStringLiteral("out.LSX")), qPrintable(m_status.text()));
}

void TestExchangeFile::importKeepsNullApartFromEmptyAndLeavesTheFileAsItWas()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("nulls.LSX"));
    QVERIFY(SourceStore::writeTemplate(file));
    // Row one is (NULL, '', 'x', NULL) and row two is ('', NULL, NULL, ''). Every column of each
    // row must come back exactly as NULL or as empty text.
    execute(file, "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) VALUES (NULL, '', 'x', NULL);"
                  "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) VALUES ('', NULL, NULL, '');");
    // The hash and the modification time are both taken before the import. Together they show the
    // import only read the file.
    const QByteArray before = fileHash(file);
    const QDateTime modified = QFileInfo(file).lastModified();
    TempStore target;
    const ExchangeImportResult imported = ImportExchangeFile(file, target.path, m_status);
    QVERIFY2(imported.stored, qPrintable(imported.error));
    const std::vector<FileRow> rows = readRows(target.path);
    QCOMPARE(rows.size(), size_t(2));
    QVERIFY(!rows[0].name && rows[0].url == QString() && rows[0].url.has_value() && !rows[0].status);
    QVERIFY(rows[1].name.has_value() && rows[1].name->isEmpty() && !rows[1].url && !rows[1].addTime);
    QVERIFY(rows[1].status.has_value());
    QCOMPARE(fileHash(file), before);
    QCOMPARE(QFileInfo(file).lastModified(), modified);
    // No journal or other working file may be left beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("nulls.LSX")});
}

// A file written while a check ran carries "检测中..." for the probes still open: the store never
// takes it as an outcome, and the rows are unchecked; the rows before the import keep their texts.
void TestExchangeFile::importLeavesNoRowChecking()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("checking.LSX"));
    QVERIFY(SourceStore::writeTemplate(file));
    // Only a status that is exactly "检测中..." counts as a check still running. "检测中...1" is
    // different text and is kept as it is.
    execute(file,
            "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) VALUES ('a', 'u1', 't', '检测中...');"
            "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) VALUES ('b', 'u2', 't', '有效');"
            "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) VALUES ('c', 'u3', 't', '检测中...1');");
    TempStore target;
    target.add({{QStringLiteral("old"), QStringLiteral("u0"), QStringLiteral("超时")}});
    // The file is imported into a store that already holds one row with "超时", and the check below
    // shows that row keeping its status.
    const ExchangeImportResult imported = ImportExchangeFile(file, target.path, m_status, nullptr, true);
    QVERIFY2(imported.stored, qPrintable(imported.error));
    const std::vector<FileRow> rows = readRows(target.path);
    QCOMPARE(rows.size(), size_t(4));
    QCOMPARE(rows[0].status, std::optional<QString>(QStringLiteral("超时")));
    // The first imported row had the exact checking text, so its status is stored as NULL and
    // returned as an empty QString.
    QCOMPARE(rows[1].status, std::optional<QString>());
    QCOMPARE(rows[2].status, std::optional<QString>(QStringLiteral("有效")));
    QCOMPARE(rows[3].status, std::optional<QString>(QStringLiteral("检测中...1")));
    QCOMPARE(imported.rows.size(), size_t(3));
    QCOMPARE(imported.rows[0].record.status, QString());
    QCOMPARE(imported.rows[1].record.status, QStringLiteral("有效"));
}

void TestExchangeFile::importCopiesSharedColumnsByName()
{
    // The store has a newer column; one file lacks it, another has it and also a column the store
    // does not know, and its columns in another order.
    TempStore target;
    // The store gets an extra column that the older file lacks. A file lacking that column must
    // still import, leaving the column NULL.
    target.connection.Execute(QStringLiteral("ALTER TABLE 电视直播源 ADD COLUMN 分组 TEXT"));
    QTemporaryDir dir;
    const QString older = dir.filePath(QStringLiteral("older.LSX"));
    QVERIFY(SourceStore::writeTemplate(older));
    execute(older,
            "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) VALUES ('a', 'http://a', 't', '有效')");
    const QString newer = dir.filePath(QStringLiteral("newer.LSX"));
    // The newer file lists its columns in another order and has its own IDs, 40 and 41. Columns
    // are matched by name, and the IDs are not kept.
    execute(newer, "CREATE TABLE 电视直播源 (备注 TEXT, 检测信息 TEXT, 分组 TEXT, 直播地址 TEXT, 添加时间 TEXT, "
                   "节目名称 TEXT, ID INTEGER PRIMARY KEY);"
                   "INSERT INTO 电视直播源 VALUES ('n', '失效', '央视', 'http://b', 't2', 'b', 40);"
                   "INSERT INTO 电视直播源 VALUES ('n', '', '卫视', 'http://c', 't3', 'c', 41);");

    ExchangeImportResult result = ImportExchangeFile(older, target.path, m_status);
    QVERIFY2(result.stored, qPrintable(result.error));
    result = ImportExchangeFile(newer, target.path, m_status);
    QVERIFY2(result.stored, qPrintable(result.error));
    auto rows = target.connection.Execute(
        QStringLiteral("SELECT ID, 节目名称, 直播地址, 检测信息, 分组 FROM 电视直播源 ORDER BY ID"));
    QVERIFY(rows);
    QStringList seen;
    for (rows->MoveFirst(); !rows->IsEOF(); rows->MoveNext()) {
        QStringList fields;
        for (int c = 0; c < 5; ++c)
            fields << rows->GetFieldByIndex(c).toString();
        seen << fields.join(u'|');
    }
    // The older file's row has a NULL group, which prints as empty after the last '|'. The newer
    // file's rows get IDs 2 and 3, not 40 and 41.
    QCOMPARE(seen, (QStringList{QStringLiteral("1|a|http://a|有效|"), QStringLiteral("2|b|http://b|失效|央视"),
                                QStringLiteral("3|c|http://c||卫视")}));
}

void TestExchangeFile::importRefusesAFileLackingOneOfTheFourTexts()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("three.LSX"));
    // The table lacks 检测信息. The error must name both the file and that missing column.
    execute(file, "CREATE TABLE 电视直播源 (ID INTEGER PRIMARY KEY, 节目名称 TEXT, 直播地址 TEXT, 添加时间 TEXT);"
                  "INSERT INTO 电视直播源 VALUES (1, 'a', 'http://a', 't')");
    TempStore target;
    const ExchangeImportResult result = ImportExchangeFile(file, target.path, m_status);
    QVERIFY(!result.stored);
    QVERIFY2(result.error.contains(QStringLiteral("three.LSX")) && result.error.contains(QStringLiteral("检测信息")),
             qPrintable(result.error));
    QCOMPARE(target.count(), 0);
    QVERIFY(m_status.text().startsWith(QStringLiteral("小枢匣格式 节目源导入失败！")));
}

void TestExchangeFile::importFailingHalfwayStoresNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("five.LSX"));
    QVERIFY(SourceStore::writeTemplate(file));
    // The recursive CTE makes five rows, named r1 to r5.
    execute(
        file,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5) "
        "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) SELECT 'r' || i, 'http://r', '', '' FROM n");
    TempStore target;
    target.add({{QStringLiteral("旧"), QStringLiteral("http://127.0.0.1/old"), QStringLiteral("有效")}});
    // The store refuses the fourth new record.
    target.connection.Execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON 电视直播源 WHEN NEW.节目名称 = 'r4' "
                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const QString before = storeFingerprint(target.path);
    const ExchangeImportResult result = ImportExchangeFile(file, target.path, m_status);
    QVERIFY(!result.stored);
    QVERIFY2(result.error.contains(QStringLiteral("disk full")), qPrintable(result.error));
    QCOMPARE(storeFingerprint(target.path), before);
    QVERIFY(result.rows.empty());
}

void TestExchangeFile::importFollowsTheFilesIdOrder()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("order.LSX"));
    QVERIFY(SourceStore::writeTemplate(file));
    // The rows are inserted with IDs 30, 10, 20 and 21, and the import follows ID order: a, b, the
    // quoted text, then c. They are given new IDs 1 to 4.
    execute(file,
            "INSERT INTO 电视直播源 (ID, 节目名称, 直播地址) VALUES (30, 'c', 'http://c');"
            "INSERT INTO 电视直播源 (ID, 节目名称, 直播地址) VALUES (10, 'a', 'http://a');"
            "INSERT INTO 电视直播源 (ID, 节目名称, 直播地址) VALUES (20, 'b', 'http://b');"
            "INSERT INTO 电视直播源 (ID, 节目名称, 直播地址) VALUES (21, '''); DROP TABLE 电视直播源; --', 'x');");
    TempStore target;
    const ExchangeImportResult result = ImportExchangeFile(file, target.path, m_status);
    QVERIFY2(result.stored, qPrintable(result.error));
    const std::vector<FileRow> rows = readRows(target.path);
    QCOMPARE(rows.size(), size_t(4));
    QCOMPARE(rows[0].name, QStringLiteral("a"));
    QCOMPARE(rows[1].name, QStringLiteral("b"));
    // The text with a quote and a DROP TABLE comes back as plain text, and the table still exists.
    // This shows that values from the file are bound, not spliced into SQL.
    QCOMPARE(rows[2].name, QStringLiteral("'); DROP TABLE 电视直播源; --"));
    QCOMPARE(rows[3].name, QStringLiteral("c"));
    QCOMPARE(rows[0].id, 1);
    QCOMPARE(rows[3].id, 4);
}

void TestExchangeFile::importCancelledStoresNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("c.LSX"));
    QVERIFY(SourceStore::writeTemplate(file));
    execute(file, "INSERT INTO 电视直播源 (节目名称, 直播地址) VALUES ('a', 'http://a')");
    TempStore target;
    // The flag is already set before the call, so the import gives up before storing any row.
    const std::atomic<bool> cancel{true};
    const ExchangeImportResult result = ImportExchangeFile(file, target.path, m_status, &cancel);
    QVERIFY(result.cancelled);
    QVERIFY(!result.stored);
    QCOMPARE(target.count(), 0);
}

// Catches a copy done in one statement that a cancel cannot stop once it runs.
void TestExchangeFile::importCancelledWhileCopyingStoresNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("many.LSX"));
    QVERIFY(SourceStore::writeTemplate(file));
    // 50000 rows make the copy long enough that a cancel can arrive while it runs.
    execute(file, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
                  "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) "
                  "SELECT 'r' || i, 'http://127.0.0.1/' || i, '', '' FROM n");
    TempStore target;
    target.add({{QStringLiteral("旧"), QStringLiteral("http://127.0.0.1/old"), QStringLiteral("有效")}});
    const QString before = storeFingerprint(target.path);
    // The request comes once the rows are being loaded, after every check before it.
    std::atomic<bool> cancel{false};
    StatusLine status;
    // With a direct connection, the slot runs inside the import as the status text changes. The
    // text starting "检测到" is posted when the rows start loading.
    connect(
        &status, &StatusLine::textChanged, this,
        [&cancel](const QString &text) {
            if (text.startsWith(QStringLiteral("检测到")))
                cancel = true;
        },
        Qt::DirectConnection);
    const ExchangeImportResult result = ImportExchangeFile(file, target.path, status, &cancel);
    // This confirms that the loading text was posted and that the cancel was actually requested
    // during the import.
    QVERIFY(cancel);
    QVERIFY(result.cancelled);
    QVERIFY(!result.stored);
    QVERIFY(result.rows.empty());
    QCOMPARE(storeFingerprint(target.path), before);
}

void TestExchangeFile::importReadsFilesWhoseNamesLookLikeUriParts_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // The folder and file names contain '?', '#', '%' escapes, spaces and a "file:" prefix. Each
    // of these would change a URI's meaning if left unescaped.
    QTest::newRow("query and fragment marks") << "a?mode=rw#x"
                                              << "b?c#d.LSX";
    QTest::newRow("percent escapes") << "100%41"
                                     << "%3f%23%25.LSX";
    QTest::newRow("blanks and Chinese") << "我的 文件"
                                        << "节目 源.LSX";
    QTest::newRow("a name that reads like a URI") << "file:"
                                                  << "file:x.LSX";
}

// Catches a file name handed to SQLite as a URI without its special characters escaped: the
// file is then not found, or another file is read.
void TestExchangeFile::importReadsFilesWhoseNamesLookLikeUriParts()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString file = dir.filePath(folder + u'/' + name);
    QVERIFY(SourceStore::writeTemplate(file));
    execute(file,
            "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) VALUES ('甲', 'http://a', 't', '有效')");
    // A decoy where an unescaped name would end.
    QVERIFY(SourceStore::writeTemplate(dir.filePath(QStringLiteral("a"))));
    TempStore target;
    const ExchangeImportResult result = ImportExchangeFile(file, target.path, m_status);
    QVERIFY2(result.stored, qPrintable(result.error));
    QCOMPARE(result.count, 1);
    QCOMPARE(result.rows.size(), size_t(1));
    QCOMPARE(result.rows[0].record.name, QStringLiteral("甲"));
    QCOMPARE(target.count(), 1);
}

void TestExchangeFile::exportReplacesAnOldFileOnlyWhenComplete_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("export succeeds") << false;
    QTest::newRow("writing fails mid-way") << true;
}

// Catches an export that writes over the old file in place (a failure then leaves a cut or empty
// file), or that leaves its working file behind.
void TestExchangeFile::exportReplacesAnOldFileOnlyWhenComplete()
{
    QFETCH(bool, fails);
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("list"));
    ExchangeExportJob job;
    job.chosenName = chosen;
    // 5000 records make the file well over 64 KiB, so the limited export fails partway through
    // writing.
    for (int i = 0; i < 5000; ++i)
        job.records.push_back(record(QStringLiteral("频道 %1").arg(i), QStringLiteral("http://127.0.0.1/%1").arg(i),
                                     QStringLiteral("2014年7月6日"), QStringLiteral("有效")));
    {
        // The old file holds three bytes, "old", and a failed export must leave it byte for byte
        // as it was.
        QFile old(chosen + QStringLiteral(".LSX"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Group read is set on the old file, so the test can check that the new file takes over those
    // permissions.
    QFile::setPermissions(chosen + QStringLiteral(".LSX"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QByteArray before = fileHash(chosen + QStringLiteral(".LSX"));

    ExchangeExportResult result;
    if (fails) {
        // Files may grow to 64 KiB only; the write fails instead of ending the process.
        const FileSizeLimit limit(64 * 1024);
        result = ExportExchangeFile(job, m_status);
    } else {
        result = ExportExchangeFile(job, m_status);
    }

    // Hidden files are listed too, so a leftover working file with a dot name would also make this
    // comparison fail.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.LSX")});
    if (fails) {
        QVERIFY(!result.written);
        QVERIFY(m_status.text().startsWith(QStringLiteral("小枢匣格式 节目源导出失败！")));
        QCOMPARE(fileHash(chosen + QStringLiteral(".LSX")), before);
        return;
    }
    QVERIFY2(result.written, qPrintable(result.error));
    const std::vector<FileRow> rows = readRows(result.path);
    QCOMPARE(rows.size(), size_t(5000));
    QCOMPARE(rows.back().id, 5000);
    QCOMPARE(*rows.back().name, QStringLiteral("频道 4999"));
    // The new file keeps the permissions the old one had.
    QCOMPARE(QFileInfo(result.path).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFileDevice::Permissions(QFile::ReadGroup));
}

// Catches a store export that turns NULL into empty text, loses the playlist columns, ignores the
// status filter or the store's ID order, or numbers the file's rows other than 1, 2, 3, ...
void TestExchangeFile::exportFromTheStoreTakesItsRowsAsTheyAre()
{
    TempStore store;
    // Only 甲 and 丁 have statuses that start with "有效". 丙's status is NULL.
    store.add({{QStringLiteral("甲"), QStringLiteral("http://127.0.0.1/1"), QStringLiteral("有效 88MS")},
               {QStringLiteral("乙"), QStringLiteral("http://127.0.0.1/2"), QStringLiteral("失效")},
               {QStringLiteral("丙"), QStringLiteral("http://127.0.0.1/3"), QString()},
               {QStringLiteral("丁"), QStringLiteral("http://127.0.0.1/4"), QStringLiteral("有效 12MS")}});
    // 丁 gets a group and an empty note. After the round trip below, that note must still be '' and
    // not NULL.
    QVERIFY(store.connection.Execute(QStringLiteral("UPDATE 电视直播源 SET 分组 = '央视', 备注 = '' WHERE ID = 4")));
    QTemporaryDir dir;

    StatusLine status;
    // Filtering on "有效" writes 甲 and 丁, with file IDs 1 and 2, although their store IDs are 1 and
    // 4.
    ExchangeExportResult result =
        ExportStoreToExchangeFile(store.path, QStringLiteral("有效"), dir.filePath(QStringLiteral("valid")), status);
    QVERIFY2(result.written, qPrintable(result.error));
    QCOMPARE(result.count, 2);
    QCOMPARE(status.text(), ExchangeTexts::kExportSucceeded);
    std::vector<FileRow> rows = readRows(result.path);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].id, 1);
    QCOMPARE(*rows[0].name, QStringLiteral("甲"));
    QCOMPARE(rows[1].id, 2);
    QCOMPARE(*rows[1].name, QStringLiteral("丁"));
    TempStore back;
    QVERIFY(ImportExchangeFile(result.path, back.path, m_status).stored);
    auto playlist = back.connection.Execute(QStringLiteral("SELECT 分组, 备注, 属性 FROM 电视直播源 ORDER BY ID"));
    QVERIFY(playlist && playlist->MoveFirst());
    // 甲 never had playlist texts, so its group and attributes come back as NULL.
    QVERIFY(playlist->GetFieldByIndex(0).isNull() && playlist->GetFieldByIndex(2).isNull());
    QVERIFY(playlist->MoveNext());
    QCOMPARE(playlist->GetFieldByIndex(0).toString(), QStringLiteral("央视"));
    QVERIFY(!playlist->GetFieldByIndex(1).isNull() && playlist->GetFieldByIndex(1).toString().isEmpty());
    QVERIFY(playlist->GetFieldByIndex(2).isNull());

    // An empty filter exports all four rows. 丙's NULL status stays NULL in the file.
    result = ExportStoreToExchangeFile(store.path, QString(), dir.filePath(QStringLiteral("all")), status);
    QVERIFY2(result.written, qPrintable(result.error));
    rows = readRows(result.path);
    QCOMPARE(rows.size(), size_t(4));
    QVERIFY(!rows[2].status);
    QCOMPARE(*rows[3].name, QStringLiteral("丁"));
}

QTEST_GUILESS_MAIN(TestExchangeFile)
#include "tst_exchange_file.moc"
