// Catches an M3U export streamed from the store that writes other bytes than the export of the
// same records read into memory (odd or broken UTF-8, groups, option lines, filters, chunk
// boundaries), or that reports a failed read or write as success or cuts the old list.
#include "export/playlist_export.h"
#include "hostile_places.h"
#include "temp_store.h"

#include <QtTest>

#include <sqlite3.h>

#include <optional>

namespace {

// The stored columns of one record, as raw bytes; a null array stores NULL.
struct RawRecord
{
    // A default-constructed QByteArray is null and is stored as NULL, while "" is stored as an
    // empty text. This is why the data rows use {} for a missing column.
    QByteArray name;
    QByteArray url;
    QByteArray status;
    QByteArray group;
    QByteArray attributes;
    QByteArray options;
};

// Inserts the records with their bytes exactly as given (no decoding on the way in).
void insertRaw(TempStore &store, const QList<RawRecord> &records)
{
    // The raw sqlite handle skips all of the application's encoding, so broken UTF-8 reaches the
    // table as it is. One transaction keeps 30,000 inserts fast.
    sqlite3 *db = store.connection.GetObject().get();
    QCOMPARE(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    // The add time is a fixed literal, and the six ? placeholders are bound in the order of the
    // columns array below.
    QCOMPARE(sqlite3_prepare_v2(db,
                                "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息, 分组, 属性, 选项) "
                                "VALUES (?, ?, '2014年7月6日', ?, ?, ?, ?)",
                                -1, &stmt, nullptr),
             SQLITE_OK);
    for (const RawRecord &record : records) {
        const QByteArray *columns[] = {&record.name,  &record.url,        &record.status,
                                       &record.group, &record.attributes, &record.options};
        for (int i = 0; i < 6; ++i) {
            const QByteArray &bytes = *columns[i];
            if (bytes.isNull())
                sqlite3_bind_null(stmt, i + 1);
            else
                sqlite3_bind_text(stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        QCOMPARE(sqlite3_step(stmt), SQLITE_DONE);
        // The reset lets the one prepared statement serve each record, and the next pass rebinds
        // all six columns.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    QCOMPARE(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The file the in-memory road writes for the store's records that pass the filter.
QByteArray recordsRoad(TempStore &store, ExportRowFilter filter, const QString &path)
{
    std::vector<SourceRow> rows;
    if (!SourceStore::readAll(store.connection, rows))
        return "(read failed)";
    const std::vector<SourceRecord> records = PlaylistExport::takeRecords(rows, filter);
    if (!PlaylistExport::writeFile(path, PlaylistKind::M3u, records).isEmpty())
        return "(write failed)";
    return fileBytes(path);
}

// Writes a list of about 100 KiB into path and returns it.
QByteArray writeOldList(const QString &path)
{
    const QByteArray old = QByteArray("#EXTM3U\n#EXTINF:-1,old\nhttp://127.0.0.1/old\n").repeated(2000);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(old) != old.size())
        return QByteArray();
    return old;
}

} // namespace

class TestStoreM3uExport : public QObject
{
    Q_OBJECT
private slots:
    void streamedBytesMatchTheRecordsRoad_data();
    void streamedBytesMatchTheRecordsRoad();
    void filtersTakeTheSameRecords_data();
    void filtersTakeTheSameRecords();
    void largeStoreAcrossManyChunks();
    void failedExportKeepsTheOldList_data();
    void failedExportKeepsTheOldList();
    void movedRecordsAreTheSameRecords();
};

void TestStoreM3uExport::streamedBytesMatchTheRecordsRoad_data()
{
    QTest::addColumn<RawRecord>("record");
    // Only the name varies. The group, attributes and options stay NULL, so the name's bytes are
    // the one thing under test.
    auto plain = [](const QByteArray &name) { return RawRecord{name, "http://127.0.0.1/1", {}, {}, {}, {}}; };
    QTest::newRow("no group, no attributes") << plain("CCTV-1 综合");
    QTest::newRow("null texts") << RawRecord{{}, {}, {}, {}, {}, {}};
    QTest::newRow("group added") << RawRecord{"A", "http://h/1", {}, "央视", "-1 tvg-id=\"1\"", {}};
    QTest::newRow("group already an attribute")
        << RawRecord{"A", "http://h/1", {}, "央视", "-1 tvg-logo=\"http://l/1.png\" group-title=\"央视\"", {}};
    QTest::newRow("attribute in other letter case") << RawRecord{"A", "http://h/1", {}, "G", "-1 GROUP-Title='G'", {}};
    QTest::newRow("group in an option line")
        << RawRecord{"A", "http://h/1", {}, "新闻", "0 tvg-chno=3", "#extgrp:新闻\n#KODIPROP:a=b"};
    QTest::newRow("group holding a double quote") << RawRecord{"A", "http://h/1", {}, "say \"hi\"", {}, {}};
    QTest::newRow("option lines") << RawRecord{
        "B",  "http://h/2|User-Agent=UA",
        {},   {},
        "-1", "#EXTVLCOPT:http-user-agent=Mozilla/5.0\n#EXTVLCOPT:http-referrer=x"};
    QTest::newRow("four-byte characters") << plain("频道 \xF0\x9F\x93\xBA \xF4\x8F\xBF\xBF");
    QTest::newRow("noncharacter") << plain("a\xEF\xBF\xBE z");
    QTest::newRow("nul inside") << plain(QByteArray("a\0b", 3));
    QTest::newRow("lone continuation byte") << plain("a\x80z");
    QTest::newRow("invalid lead byte") << plain("a\xFFz");
    QTest::newRow("overlong slash") << plain("a\xC0\xAFz");
    QTest::newRow("overlong three bytes") << plain("a\xE0\x80\xAFz");
    QTest::newRow("surrogate") << plain("a\xED\xA0\x80z");
    QTest::newRow("beyond U+10FFFF") << plain("a\xF4\x90\x80\x80z");
    QTest::newRow("cut at the end") << plain("频道\xE4\xB8");
    QTest::newRow("cut in the middle of eight ascii") << plain("abcdefg\xE4\xB8hijklmnop");
    QTest::newRow("mark leading the name") << plain("\xEF\xBB\xBF频道");
    QTest::newRow("mark inside the name") << plain("频\xEF\xBB\xBF道");
    QTest::newRow("attributes only a mark") << RawRecord{"A", "http://h/1", {}, "G", "\xEF\xBB\xBF", {}};
    QTest::newRow("broken attributes with group")
        << RawRecord{"A", "http://h/1", {}, "G\xFF", "-1 group-title=\"G\xFF\" x=\xC3", {}};
    QTest::newRow("broken group and url") << RawRecord{"A", "http://h/\xFE", {}, "\xC3(", "-1", "#EXTVLCOPT:\xE2\x82"};
}

void TestStoreM3uExport::streamedBytesMatchTheRecordsRoad()
{
    QFETCH(RawRecord, record);
    TempStore store;
    // A plain record either side shows a broken one spilling into its neighbours.
    const RawRecord neighbour{"邻居", "http://127.0.0.1/n", "有效", {}, {}, {}};
    insertRaw(store, {neighbour, record, neighbour});
    const QByteArray expected = recordsRoad(store, ExportRowFilter::All, store.dir.filePath("memory.m3u"));
    QVERIFY(expected.startsWith("#EXTM3U\n"));

    const QString path = store.dir.filePath("streamed.m3u");
    qint64 written = -1;
    QString error;
    // Three records pass the All filter, and the streamed file must match the in-memory file byte
    // for byte.
    QVERIFY(PlaylistExport::writeStoreM3u(store.connection, path, ExportRowFilter::All, &written, &error));
    QCOMPARE(error, QString());
    QCOMPARE(written, 3);
    QCOMPARE(fileBytes(path), expected);
}

void TestStoreM3uExport::filtersTakeTheSameRecords_data()
{
    QTest::addColumn<ExportRowFilter>("filter");
    QTest::addColumn<qint64>("count");
    QTest::newRow("all") << ExportRowFilter::All << qint64(7);
    QTest::newRow("valid") << ExportRowFilter::Valid << qint64(4);
    QTest::newRow("failed") << ExportRowFilter::Failed << qint64(1);
    QTest::newRow("ticked: the store holds no ticks") << ExportRowFilter::Ticked << qint64(0);
}

void TestStoreM3uExport::filtersTakeTheSameRecords()
{
    QFETCH(ExportRowFilter, filter);
    QFETCH(qint64, count);
    TempStore store;
    // Repeated and alternating statuses: an answer kept from the row before must not leak.
    const QByteArray statuses[] = {"有效 120ms", "有效 120ms", "失效", {}, "有效", "超时", "有效 120ms"};
    QList<RawRecord> records;
    for (int i = 0; i < 7; ++i)
        records.append(
            {"频道" + QByteArray::number(i), "http://127.0.0.1/" + QByteArray::number(i), statuses[i], "组", {}, {}});
    insertRaw(store, records);
    const QByteArray expected = recordsRoad(store, filter, store.dir.filePath("memory.m3u"));

    const QString path = store.dir.filePath("streamed.m3u");
    qint64 written = -1;
    QVERIFY(PlaylistExport::writeStoreM3u(store.connection, path, filter, &written));
    QCOMPARE(written, count);
    QCOMPARE(fileBytes(path), expected);
    // Counting #EXTINF lines checks that the number reported as written matches the entries in the
    // file.
    QCOMPARE(fileBytes(path).count("#EXTINF:"), count);
}

void TestStoreM3uExport::largeStoreAcrossManyChunks()
{
    // Catches a streamed file that loses, repeats or reorders bytes where one chunk ends.
    TempStore store;
    QList<RawRecord> records;
    // The optional columns vary: every fifth record (i % 5 == 0) has NULL attributes, and every
    // third record (i % 3 == 0) carries an option line.
    for (int i = 0; i < 30000; ++i) {
        const QByteArray n = QByteArray::number(i);
        records.append({"中央电视台综合频道" + n + " 高清",
                        "http://127.0.0.1:8080/live/stream" + n + ".m3u8",
                        {},
                        "分组" + QByteArray::number(i % 7),
                        i % 5 ? "-1 tvg-id=\"ch" + n + "\"" : QByteArray(),
                        i % 3 ? QByteArray() : "#EXTVLCOPT:http-user-agent=a" + n});
    }
    insertRaw(store, records);
    const QByteArray expected = recordsRoad(store, ExportRowFilter::All, store.dir.filePath("memory.m3u"));
    // The file must pass 3 MiB so the streamed writer crosses many chunk ends.
    QVERIFY(expected.size() > 3 * 1024 * 1024);
    const QString path = store.dir.filePath("streamed.m3u");
    QVERIFY(PlaylistExport::writeStoreM3u(store.connection, path, ExportRowFilter::All));
    QVERIFY(fileBytes(path) == expected);
}

void TestStoreM3uExport::failedExportKeepsTheOldList_data()
{
    QTest::addColumn<bool>("tableGone");
    QTest::newRow("store without its table") << true;
    QTest::newRow("write cut part of the way") << false;
}

void TestStoreM3uExport::failedExportKeepsTheOldList()
{
    QFETCH(bool, tableGone);
    TempStore store;
    QList<RawRecord> records;
    for (int i = 0; i < 5000; ++i)
        records.append({"频道", "http://127.0.0.1/live/stream.m3u8", {}, "分组", {}, {}});
    insertRaw(store, records);
    // Dropping the table makes the read fail at once, and the error must name the table.
    if (tableGone)
        QVERIFY(store.connection.Execute(QStringLiteral("DROP TABLE 电视直播源")));
    QTemporaryDir dir;
    const QString target = dir.filePath("list.m3u");
    const QByteArray old = writeOldList(target);
    QVERIFY(!old.isEmpty());

    // Files beyond 64 KiB cannot be written: a write of the whole list fails part of the way.
    qint64 written = -1;
    QString error;
    bool ok = false;
    {
        // The limit lives only inside this block, so it is lifted before the checks read the file.
        std::optional<FileSizeLimit> limit;
        if (!tableGone)
            limit.emplace(64 * 1024);
        ok = PlaylistExport::writeStoreM3u(store.connection, target, ExportRowFilter::All, &written, &error);
    }

    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    if (tableGone)
        QVERIFY2(error.contains("电视直播源"), qPrintable(error));
    // Even after part of the list was written, the count must be 0. The directory must hold only
    // the old list, with its 88,000 bytes intact.
    QCOMPARE(written, 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.m3u"});
    QVERIFY(fileBytes(target) == old);
}

void TestStoreM3uExport::movedRecordsAreTheSameRecords()
{
    // Catches records moved out of the rows that differ from the ones shared out of them.
    TempStore store;
    insertRaw(store, {{"A", "http://127.0.0.1/a", "有效", "G", "-1 x=1", {}},
                      {"B", "http://127.0.0.1/b", "失效", {}, {}, "#EXTVLCOPT:a=b"},
                      {"C", "http://127.0.0.1/c", "有效", "G", {}, {}}});
    std::vector<SourceRow> rows;
    QVERIFY(SourceStore::readAll(store.connection, rows));
    // The shared result is taken first because the second call moves the rows away. The valid
    // filter takes A and C, which gives two entries.
    const QByteArray shared = PlaylistExport::m3uBytes(PlaylistExport::takeRecords(rows, ExportRowFilter::Valid));
    QCOMPARE(PlaylistExport::m3uBytes(PlaylistExport::takeRecords(std::move(rows), ExportRowFilter::Valid)), shared);
    QCOMPARE(shared.count("#EXTINF:"), 2);
}

QTEST_GUILESS_MAIN(TestStoreM3uExport)
#include "tst_store_m3u_export.moc"
