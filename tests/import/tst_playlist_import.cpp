// Catches playlist imports and exports that lose what a list carried on its way through the
// store (group, attributes, option lines, notes, order), report the wrong format, write groups
// out of order, or give a plain list's sources playlist fields.
#include "base/status_line.h"
#include "export/playlist_export.h"
#include "import/list_format.h"
#include "import/text_import.h"
#include "temp_store.h"

#include "hostile_places.h"
#include "status_recorder.h"

#include <QtTest>

namespace {

// A fixed clock makes the stored add time a known string, so the round-trip test can compare it
// exactly.
qint64 fixedClock()
{
    return QDateTime(QDate(2014, 7, 6), QTime(9, 5, 3)).toMSecsSinceEpoch();
}

QStringList show(const std::vector<ListEntry> &entries)
{
    QStringList shown;
    for (const ListEntry &entry : entries)
        shown << QStringList{entry.name, entry.url, entry.group, entry.attributes, entry.options, entry.note}.join(
            QStringLiteral(" | "));
    return shown;
}

// This list exercises a BOM with CRLF endings, an attribute on the #EXTM3U line, a quoted comma in
// an attribute and a comma in a name, and option lines on both sides of EXTINF. It also has an
// EXTGRP line with no group-title, an address with a '|' suffix, and one group shared by the first
// and last entries. It holds four entries in all.
const QString kM3u =
    QStringLiteral("\uFEFF#EXTM3U x-tvg-url=\"http://epg/e.xml\"\r\n"
                   "#EXTINF:-1 tvg-id=\"cctv1\" tvg-logo=\"http://logo/1.png\" group-title=\"央视\",CCTV-1 综合\r\n"
                   "http://h/1.m3u8\r\n"
                   "#EXTINF:-1 TVG-NAME='A,B' Group-Title='卫视',湖南卫视, 高清\r\n"
                   "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11)\r\n"
                   "#EXTVLCOPT:http-referrer=http://ref/\r\n"
                   "http://h/2.m3u8\r\n"
                   "#EXTINF:0 tvg-chno=3,News\r\n"
                   "#EXTGRP:新闻\r\n"
                   "#KODIPROP:inputstream.adaptive.manifest_type=mpd\r\n"
                   "http://h/3.mpd|User-Agent=UA&Referer=http://r/\r\n"
                   "#EXTINF:-1 group-title=\"央视\",CCTV-2\r\n"
                   "rtmp://h/4\r\n");

// This list yields six sources: one ungrouped before the first genre line, two '#'-split sources
// with '$' notes, one single source, and two more '#'-split sources in a group whose name contains
// a blank.
const QString kTvBox = QStringLiteral("Top,http://t/1\n"
                                      "\n"
                                      "央视频道,#genre#\n"
                                      "CCTV1,http://a/1$线路一#http://b/1$线路二\n"
                                      "CCTV2,http://a/2\n"
                                      "\n"
                                      "卫视 频道,#genre#\n"
                                      "湖南卫视,http://a/3#rtmp://b/3\n");

// Imports text into a fresh store and reads it back.
struct ImportedStore
{
    // Each ImportedStore gets its own temporary store, so rows from one test never appear in
    // another.
    TempStore store;
    StatusLine status;
    TextImportResult result;
    std::vector<SourceRow> rows;

    // The constructor imports and then reads every row back, so rows holds what the store actually
    // kept rather than what the parser produced. The format defaults to Auto detection.
    ImportedStore(const QString &text, ListFormat format = ListFormat::Auto)
    {
        result = ImportTextSources(text, store.path, status, fixedClock, nullptr, format);
        SourceStore::readAll(store.connection, rows);
    }

    // With the All filter, every row read back becomes an export record.
    std::vector<SourceRecord> records() const { return PlaylistExport::takeRecords(rows, ExportRowFilter::All); }
};

} // namespace

class TestPlaylistImport : public QObject
{
    Q_OBJECT
private slots:
    void formatIsReadAndNamed_data();
    void formatIsReadAndNamed();
    void m3uRoundTripThroughTheStore();
    void tvBoxRoundTripThroughTheStore();
    void tvBoxExportGathersGroupsInFirstSeenOrder();
    void m3uExportGivesGroupsFromOtherLists();
    void fileOfManyChunksMatchesTheBytes_data();
    void fileOfManyChunksMatchesTheBytes();
    void m3uFileOnAFullDiskIsAFailure();
    void failedWriteKeepsTheOldList_data();
    void failedWriteKeepsTheOldList();
    void exportPathKeepsTheKindsEnding_data();
    void exportPathKeepsTheKindsEnding();
};

// count is the expected number of accepted sources and stored rows. closing is the second status
// text, which names the format that was read.
void TestPlaylistImport::formatIsReadAndNamed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ListFormat>("format");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("closing");
    QTest::newRow("m3u recognised") << kM3u << ListFormat::Auto << 4
                                    << "M3U播放列表导入完毕！ 共导入:4条 正在刷新列表...";
    QTest::newRow("tvbox recognised") << kTvBox << ListFormat::Auto << 6
                                      << "TVBox列表导入完毕！ 共导入:6条 正在刷新列表...";
    QTest::newRow("plain as before") << "A,http://a/1\nB http://b/2\n"
                                     << ListFormat::Auto << 2 << "节目源导入完毕！ 共导入:2条 正在刷新列表...";
    // Read as plain text, the logo address of the first entry becomes a source of its own.
    QTest::newRow("m3u forced to plain text")
        << kM3u << ListFormat::Text << 7 << "节目源导入完毕！ 共导入:7条 正在刷新列表...";
    // The text starts with #EXTM3U, so it is read as M3U despite its genre line. "http:/h" lacks
    // "://", so nothing is accepted, yet the import still succeeds and names M3U.
    QTest::newRow("m3u without addresses") << "#EXTM3U\n央视频道,#genre#\nCCTV-1 http:/h" << ListFormat::Auto << 0
                                           << "M3U播放列表导入完毕！ 共导入:0条 正在刷新列表...";
    // Forcing M3U still accepts a plain line, because the M3U reader reads a line without EXTINF
    // the way the plain list does.
    QTest::newRow("plain forced to m3u") << "A,http://a/1\n"
                                         << ListFormat::M3u << 1 << "M3U播放列表导入完毕！ 共导入:1条 正在刷新列表...";
}

void TestPlaylistImport::formatIsReadAndNamed()
{
    QFETCH(QString, text);
    QFETCH(ListFormat, format);
    QFETCH(int, count);
    QFETCH(QString, closing);
    TempStore store;
    StatusLine status;
    StatusRecorder recorder(status);
    const TextImportResult result = ImportTextSources(text, store.path, status, fixedClock, nullptr, format);
    // The store counts as written even when zero sources were accepted.
    QVERIFY(result.stored);
    QCOMPARE(result.accepted, count);
    // The recorder must see exactly the starting text and the closing text, with nothing in
    // between.
    QCOMPARE(recorder.texts(), (QStringList{"当前正在导入节目源数据中 请勿操作其他功能！", closing}));
    QCOMPARE(store.count(), count);
    // For plain reads, the query counts rows that have any of the four playlist columns set, and
    // expects none.
    if (format == ListFormat::Text || DetectListFormat(text) == ListFormat::Text) {
        // A plain list's sources carry nothing beyond the four texts, as before.
        auto extra =
            store.connection.Execute(QStringLiteral("SELECT count(*) FROM 电视直播源 WHERE 分组 IS NOT NULL OR 属性 IS "
                                                    "NOT NULL OR 选项 IS NOT NULL OR 备注 IS NOT NULL"));
        QVERIFY(extra && extra->MoveFirst());
        QCOMPARE(extra->GetFieldByIndex(0).toInt(), 0);
    }
}

void TestPlaylistImport::m3uRoundTripThroughTheStore()
{
    ImportedStore imported(kM3u);
    QCOMPARE(imported.result.format, ListFormat::M3u);
    QCOMPARE(imported.rows.size(), size_t(4));
    const SourceRecord &second = imported.rows[1].record;
    // Only the first comma outside quotes ends the attributes, so the name keeps its own later
    // comma.
    QCOMPARE(second.name, QStringLiteral("湖南卫视, 高清"));
    QCOMPARE(second.group(), QStringLiteral("卫视"));
    QCOMPARE(second.addTime, QStringLiteral("2014年7月6日9时5分3秒"));

    // Export, then import what was written: the same entries, less the one removed between.
    QVERIFY(SourceStore::deleteIds(imported.store.connection, {imported.rows[3].record.id}));
    imported.rows.pop_back();
    const QByteArray written = PlaylistExport::m3uBytes(imported.records());
    // The export starts with a bare "#EXTM3U" and LF, so neither the BOM nor the x-tvg-url
    // attribute of the source file is carried over.
    QVERIFY(written.startsWith("#EXTM3U\n"));
    std::vector<ListEntry> expected = ParseM3u(kM3u);
    expected.pop_back();
    // Parsed forms are compared instead of bytes, because the export changes line endings and
    // drops the BOM. The entries themselves must survive unchanged.
    QCOMPARE(show(ParseM3u(QString::fromUtf8(written))), show(expected));

    // Importing the exported text and exporting it again must give the same entries, so one trip
    // through the store is stable.
    ImportedStore again(QString::fromUtf8(written));
    QCOMPARE(show(ParseM3u(QString::fromUtf8(PlaylistExport::m3uBytes(again.records())))), show(expected));
}

void TestPlaylistImport::tvBoxRoundTripThroughTheStore()
{
    ImportedStore imported(kTvBox);
    QCOMPARE(imported.result.format, ListFormat::TvBox);
    QCOMPARE(imported.rows.size(), size_t(6));
    // rows[1] is the first source of the "#"-split line, with its note moved out of the address.
    QCOMPARE(imported.rows[1].record.url, QStringLiteral("http://a/1"));
    QCOMPARE(imported.rows[1].record.note(), QStringLiteral("线路一"));
    QCOMPARE(imported.rows[5].record.group(), QStringLiteral("卫视 频道"));

    // rows[3] is the single-source entry. After it is gone, the export writes each source on its
    // own line with its note after '$', separates groups by a blank line, and puts the ungrouped
    // source first.
    QVERIFY(SourceStore::deleteIds(imported.store.connection, {imported.rows[3].record.id}));
    imported.rows.erase(imported.rows.begin() + 3);
    const QByteArray written = PlaylistExport::tvBoxBytes(imported.records());
    QCOMPARE(QString::fromUtf8(written), QStringLiteral("Top,http://t/1\n"
                                                        "\n"
                                                        "央视频道,#genre#\n"
                                                        "CCTV1,http://a/1$线路一\n"
                                                        "CCTV1,http://b/1$线路二\n"
                                                        "\n"
                                                        "卫视 频道,#genre#\n"
                                                        "湖南卫视,http://a/3\n"
                                                        "湖南卫视,rtmp://b/3\n"));
    // The same index is removed from the parsed source list, so the written text must parse to
    // exactly the remaining entries.
    std::vector<ListEntry> expected = ParseTvBox(kTvBox);
    expected.erase(expected.begin() + 3);
    QCOMPARE(show(ParseTvBox(QString::fromUtf8(written))), show(expected));
}

void TestPlaylistImport::tvBoxExportGathersGroupsInFirstSeenOrder()
{
    // Each record's URL is built from its name, so a record with a comma in its name also has a
    // comma in its URL.
    auto record = [](const char *name, const char *group) {
        SourceRecord r;
        r.name = QString::fromUtf8(name);
        r.url = QStringLiteral("http://h/") + r.name;
        r.setGroup(QString::fromUtf8(group));
        return r;
    };
    const std::vector<SourceRecord> records{record("A", "g1"), record("B", "g2"), record("C", "g1"), record("D", "")};
    // Groups appear in the order first seen: A then B opens g1 then g2, and C joins g1. D has no
    // group, so it comes before any header.
    QCOMPARE(PlaylistExport::tvBoxBytes(records),
             QByteArray("D,http://h/D\n\ng1,#genre#\nA,http://h/A\nC,http://h/C\n\ng2,#genre#\nB,http://h/B\n"));
    // With no records, the export writes no bytes at all, not even a header.
    QCOMPARE(PlaylistExport::tvBoxBytes({}), QByteArray());
    // Without ungrouped records the first header opens the file; no comma of either width survives in a name.
    QCOMPARE(PlaylistExport::tvBoxBytes({record("A,1", "g1"), record("B，2", "g2")}),
             QByteArray("g1,#genre#\nA1,http://h/A,1\n\ng2,#genre#\nB2,http://h/B，2\n"));
}

void TestPlaylistImport::m3uExportGivesGroupsFromOtherLists()
{
    // A TVBox source has a group but no attributes; an EXTGRP source keeps its own line.
    ImportedStore tvBox(kTvBox);
    // A TVBox group becomes a group-title attribute, and an ungrouped source gets a bare
    // "#EXTINF:-1," header.
    const QString fromTvBox = QString::fromUtf8(PlaylistExport::m3uBytes(tvBox.records()));
    QVERIFY(fromTvBox.contains(QStringLiteral("#EXTINF:-1 group-title=\"卫视 频道\",湖南卫视\nhttp://a/3\n")));
    QVERIFY(fromTvBox.contains(QStringLiteral("#EXTINF:-1,Top\nhttp://t/1\n")));
    QCOMPARE(ParseM3u(fromTvBox)[1].group, QStringLiteral("央视频道"));

    SourceRecord quoted;
    quoted.setGroup(QStringLiteral("say \"hi\""));
    // A group containing double quotes is written inside single quotes.
    QCOMPARE(PlaylistExport::m3uHeader(quoted), QStringLiteral("-1 group-title='say \"hi\"'"));
    SourceRecord extGroup;
    extGroup.setGroup(QStringLiteral("新闻"));
    extGroup.setAttributes(QStringLiteral("0 tvg-chno=3"));
    extGroup.setOptions(QStringLiteral("#EXTGRP:新闻"));
    // With an EXTGRP option line present, the header is the stored attributes unchanged and no
    // group-title is added. The group travels on that option line.
    QCOMPARE(PlaylistExport::m3uHeader(extGroup), QStringLiteral("0 tvg-chno=3"));
}

void TestPlaylistImport::fileOfManyChunksMatchesTheBytes_data()
{
    QTest::addColumn<PlaylistKind>("kind");
    QTest::newRow("m3u") << PlaylistKind::M3u;
    QTest::newRow("tvbox") << PlaylistKind::TvBox;
}

void TestPlaylistImport::fileOfManyChunksMatchesTheBytes()
{
    // Catches a file written in pieces that loses, repeats or reorders a piece at a chunk boundary.
    QFETCH(PlaylistKind, kind);
    // There are 40000 records, with groups cycling over 7 names, options on every third record and
    // notes cycling over 5. That is enough to pass 2 MiB, so the file has to be written in several
    // chunks.
    std::vector<SourceRecord> records;
    for (int i = 0; i < 40000; ++i) {
        SourceRecord record;
        record.name = QStringLiteral("频道%1").arg(i);
        record.url = QStringLiteral("http://127.0.0.1:8080/live/%1.m3u8").arg(i);
        record.setGroup(QStringLiteral("分组%1").arg(i % 7));
        record.setOptions(i % 3 ? QString() : QStringLiteral("#EXTVLCOPT:http-user-agent=a%1").arg(i));
        record.setNote(QStringLiteral("线路%1").arg(i % 5));
        records.push_back(record);
    }
    const QByteArray expected = PlaylistExport::fileBytes(kind, records);
    QVERIFY(expected.size() > 2 * 1024 * 1024);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.list"));
    // An empty string means success; any other text is an error message.
    QCOMPARE(PlaylistExport::writeFile(path, kind, records), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file must match fileBytes exactly, so writing chunk by chunk has to give the same bytes
    // as rendering everything in memory.
    QVERIFY(file.readAll() == expected);
}

void TestPlaylistImport::m3uFileOnAFullDiskIsAFailure()
{
    // Catches a failed chunk write reported as a written file.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    std::vector<SourceRecord> records(40000);
    for (SourceRecord &record : records) {
        record.name = QStringLiteral("频道");
        record.url = QStringLiteral("http://127.0.0.1/live/stream.m3u8");
    }
    // Every write to /dev/full fails for lack of space, and the 40000 records make sure at least
    // one chunk is actually written. A non-empty message is therefore required.
    QVERIFY(!PlaylistExport::writeFile(QStringLiteral("/dev/full"), PlaylistKind::M3u, records).isEmpty());
}

void TestPlaylistImport::failedWriteKeepsTheOldList_data()
{
    QTest::addColumn<PlaylistKind>("kind");
    QTest::newRow("m3u") << PlaylistKind::M3u;
    QTest::newRow("tvbox") << PlaylistKind::TvBox;
}

// Catches a playlist export that writes into the old file, so a failing write leaves it cut.
void TestPlaylistImport::failedWriteKeepsTheOldList()
{
    QFETCH(PlaylistKind, kind);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("list.txt"));
    const QByteArray old = "old list,http://127.0.0.1/old\r\n";
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    std::vector<SourceRecord> records(20000);
    for (SourceRecord &record : records) {
        record.name = QStringLiteral("频道");
        record.url = QStringLiteral("http://127.0.0.1/live/stream.m3u8");
        record.setGroup(QStringLiteral("分组"));
    }
    // Files beyond 64 KiB cannot be written: the write fails part of the way through.
    QString error;
    {
        // The limit is scoped, so it is lifted again before the file is read back. 20000 records
        // render to well over 64 KiB for either kind.
        const FileSizeLimit limit(64 * 1024);
        error = PlaylistExport::writeFile(target, kind, records);
    }
    QVERIFY(!error.isEmpty());
    // The folder must hold only the target file, so nothing written for the failed export is left
    // beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("list.txt")});
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The target must still hold its old bytes unchanged.
    QCOMPARE(file.readAll(), old);
}

// The kind's ending is added when the chosen path lacks one. An ending that already fits the kind
// is kept as typed, in any letter case, and ".m3u8" counts as fitting M3U.
void TestPlaylistImport::exportPathKeepsTheKindsEnding_data()
{
    QTest::addColumn<PlaylistKind>("kind");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");
    QTest::newRow("m3u added") << PlaylistKind::M3u << "/t/list"
                               << "/t/list.m3u";
    QTest::newRow("m3u kept") << PlaylistKind::M3u << "/t/list.M3U"
                              << "/t/list.M3U";
    QTest::newRow("m3u8 kept") << PlaylistKind::M3u << "/t/list.m3u8"
                               << "/t/list.m3u8";
    QTest::newRow("tvbox txt added") << PlaylistKind::TvBox << "/t/list"
                                     << "/t/list.txt";
    QTest::newRow("tvbox txt kept") << PlaylistKind::TvBox << "/t/list.txt"
                                    << "/t/list.txt";
}

void TestPlaylistImport::exportPathKeepsTheKindsEnding()
{
    QFETCH(PlaylistKind, kind);
    QFETCH(QString, chosen);
    QFETCH(QString, path);
    QCOMPARE(PlaylistExport::exportPath(kind, chosen), path);
}

QTEST_GUILESS_MAIN(TestPlaylistImport)
#include "tst_playlist_import.moc"
