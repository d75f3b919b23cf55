// Catches a command line that reads a list in the wrong encoding or format, loses what a
// playlist carried on its way out again, lists rows out of order or on
// broken lines, exports other bytes than the text export's, or removes other sources than the
// window's removals.
#include "cli_runner.h"
#include "import/list_format.h"
#include "temp_store.h"

#include <QFile>
#include <QStringEncoder>

namespace {

// Names and addresses of the test list; the second name keeps the blank before its address.
const QStringList kNames{QStringLiteral("中央一台"), QStringLiteral("湖南卫视 "), QStringLiteral("𠀀 体育")};
const QStringList kUrls{QStringLiteral("http://127.0.0.1/1"), QStringLiteral("rtmp://127.0.0.1/live"),
                        QStringLiteral("http://127.0.0.1/3")};
// The list opens with an M3U header line, separates its second entry by a blank instead of a comma
// and ends that line with LF alone; the other lines end with CRLF. The third name starts with a
// character outside the Basic Multilingual Plane, a surrogate pair in UTF-16.
const QString kListText = QStringLiteral("#EXTM3U\r\n中央一台,http://127.0.0.1/1\r\n湖南卫视 rtmp://127.0.0.1/live\n"
                                         "𠀀 体育,http://127.0.0.1/3\r\n");

// Encodes text under a codec name such as "GB18030" or "UTF-16LE", with no byte order mark, so
// each data row adds any mark itself.
QByteArray encoded(const char *encoding, const QString &text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// Reads the rows through the test's own connection; the ID lists compared below expect them in the
// order they were added.
std::vector<SourceRow> storedRows(TempStore &store)
{
    std::vector<SourceRow> rows;
    SourceStore::readAll(store.connection, rows);
    return rows;
}

// Only the IDs, so a comparison shows just which rows a command kept.
QList<qint64> storedIds(TempStore &store)
{
    QList<qint64> ids;
    for (const SourceRow &row : storedRows(store))
        ids << row.record.id;
    return ids;
}

} // namespace

class TestCliStoreCommands : public QObject
{
    Q_OBJECT
private slots:
    void importEncodings_data();
    void importEncodings();
    void importSeveralFiles();
    void listForms();
    void listStatus_data();
    void listStatus();
    void playlistsInAndOut();
    void exportBytes_data();
    void exportBytes();
    void removals_data();
    void removals();
    void homeFromEnvironment();
};

void TestCliStoreCommands::importEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding"); // empty: the option is left out
    const QByteArray utf8 = kListText.toUtf8();
    // The little-endian bytes serve two rows: one with the FF FE mark prepended and one with no
    // mark at all.
    const QByteArray utf16le = encoded("UTF-16LE", kListText);
    QTest::newRow("utf-8 without mark, auto") << utf8 << QString();
    QTest::newRow("utf-8 with mark, auto") << QByteArray("\xEF\xBB\xBF") + utf8 << QStringLiteral("auto");
    // No option and no mark: these bytes must still be read as GBK, not as UTF-8.
    QTest::newRow("gbk, auto") << encoded("GB18030", kListText) << QString();
    QTest::newRow("utf-16 with mark, auto") << QByteArray("\xFF\xFE") + utf16le << QString();
    QTest::newRow("big-endian utf-16 with mark, auto")
        << QByteArray("\xFE\xFF") + encoded("UTF-16BE", kListText) << QString();
    // "ansi" is given as an option value, while the bytes are the same GB18030 encoding as the
    // automatic case above.
    QTest::newRow("gbk, ansi") << encoded("GB18030", kListText) << QStringLiteral("ansi");
    QTest::newRow("utf-8, utf-8") << utf8 << QStringLiteral("UTF-8");
    // Without its mark only the option tells UTF-16 apart: auto would read it as UTF-8.
    QTest::newRow("utf-16 without mark, unicode") << utf16le << QStringLiteral("unicode");
}

// Every encoding of the same list gives the same sources, through the window's parser.
void TestCliStoreCommands::importEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    TempStore store;
    const QString list = store.dir.filePath(QStringLiteral("列表.txt"));
    QVERIFY(writeBytes(list, bytes));
    // An empty encoding leaves the option out, so the automatic choice is tested without
    // --encoding.
    QStringList arguments{QStringLiteral("import"), list};
    if (!encoding.isEmpty())
        arguments << QStringLiteral("--encoding") << encoding;
    const CliResult result = runCli(inHome(store.dir.path(), arguments));
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    // Only the total line is checked; the output may hold other lines before it.
    QVERIFY2(result.out.endsWith(QStringLiteral("共导入: 3 条\n")), qPrintable(result.out));

    const std::vector<SourceRow> rows = storedRows(store);
    QCOMPARE(rows.size(), size_t(kNames.size()));
    // Accepts a date such as "2014年7月6日", optionally followed by an hour, then minutes, then
    // seconds, each part only after the one before it.
    const QRegularExpression addTime(
        QStringLiteral("^\\d{4}年\\d{1,2}月\\d{1,2}日(\\d{1,2}时(\\d{1,2}分(\\d{1,2}秒)?)?)?$"));
    for (size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].record.name, kNames[qsizetype(i)]);
        QCOMPARE(rows[i].record.url, kUrls[qsizetype(i)]);
        QVERIFY2(addTime.match(rows[i].record.addTime).hasMatch(), qPrintable(rows[i].record.addTime));
        // A fresh import stores no check text.
        QCOMPARE(rows[i].record.status, QString());
    }
}

// Several files are stored one after the other, in the order given, each with its count.
void TestCliStoreCommands::importSeveralFiles()
{
    TempStore store;
    const QString first = store.dir.filePath(QStringLiteral("a.txt"));
    const QString second = store.dir.filePath(QStringLiteral("b.tv"));
    const QString empty = store.dir.filePath(QStringLiteral("c.txt"));
    QVERIFY(writeBytes(first, "A,http://127.0.0.1/a\r\nB,http://127.0.0.1/b\r\n"));
    QVERIFY(writeBytes(second, encoded("GB18030", QStringLiteral("丙,http://127.0.0.1/c\r\n"))));
    // A file with no address still counts as imported, with 0 rows, and does not fail the run.
    QVERIFY(writeBytes(empty, "no address here\r\n"));
    const CliResult result = runCli(inHome(store.dir.path(), {QStringLiteral("import"), first, second, empty}));
    QCOMPARE(result.exitCode, 0);
    // One line per file in the order given, then the total: 2 + 1 + 0 = 3.
    QCOMPARE(result.out,
             QStringLiteral("%1: 导入 2 条\n%2: 导入 1 条\n%3: 导入 0 条\n共导入: 3 条\n").arg(first, second, empty));
    QStringList names;
    for (const SourceRow &row : storedRows(store))
        names << row.record.name;
    QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("丙")}));
}

// An M3U and a TVBox list go in by content or by --format and come out in their own form with
// the same entries; a plain-text export of them stays the text export.
void TestCliStoreCommands::playlistsInAndOut()
{
    TempStore store;
    const QString home = store.dir.path();
    const QByteArray m3u =
        "#EXTM3U\r\n#EXTINF:-1 tvg-logo=\"http://127.0.0.1/l.png\" group-title='央视',CCTV-1, 综合\r\n"
        "#EXTVLCOPT:http-user-agent=UA\r\nhttp://127.0.0.1/1\r\n";
    const QByteArray tvBox = "卫视,#genre#\n湖南卫视,http://127.0.0.1/2$备用#http://127.0.0.1/3\n";
    const QString m3uPath = store.dir.filePath(QStringLiteral("a.m3u"));
    const QString tvBoxPath = store.dir.filePath(QStringLiteral("b.list"));
    QVERIFY(writeBytes(m3uPath, m3u));
    QVERIFY(writeBytes(tvBoxPath, tvBox));

    // An unknown --format value ends with exit code 2 before anything is stored.
    const CliResult wrong = runCli(inHome(home, {QStringLiteral("import"), m3uPath, QStringLiteral("--format=xml")}));
    QCOMPARE(wrong.exitCode, 2);
    QCOMPARE(store.count(), 0);

    // No --format: each file's kind is told from its content. The TVBox line with two addresses
    // joined by "#" becomes two rows, so 1 + 2 = 3.
    const CliResult imported = runCli(inHome(home, {QStringLiteral("import"), m3uPath, tvBoxPath}));
    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.exitCode, 0);
    QCOMPARE(imported.out, QStringLiteral("%1: 导入 1 条（M3U播放列表）\n%2: 导入 2 条（TVBox列表）\n共导入: 3 条\n")
                               .arg(QDir::toNativeSeparators(m3uPath), QDir::toNativeSeparators(tvBoxPath)));
    // Forced to plain text, the TVBox list's addresses stay joined as the text parser joins them.
    const CliResult plain =
        runCli(inHome(home, {QStringLiteral("import"), tvBoxPath, QStringLiteral("--format"), QStringLiteral("text")}));
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(storedRows(store).back().record.url, QStringLiteral("http://127.0.0.1/2$备用#http://127.0.0.1/3"));

    // Both exports take all 4 rows; the m3u form writes out.m3u and the tvbox form out.txt, as the
    // files read below show.
    for (const QString &form : {QStringLiteral("m3u"), QStringLiteral("tvbox")}) {
        const CliResult exported =
            runCli(inHome(home, {QStringLiteral("export"), store.dir.filePath(QStringLiteral("out")),
                                 QStringLiteral("--filter=all"), QStringLiteral("--format"), form}));
        QCOMPARE(exported.err, QString());
        QCOMPARE(exported.exitCode, 0);
        QVERIFY2(exported.out.startsWith(QStringLiteral("节目源导出成功！ 共导出: 4 条，文件: ")),
                 qPrintable(exported.out));
    }
    QFile m3uOut(store.dir.filePath(QStringLiteral("out.m3u")));
    QVERIFY(m3uOut.open(QIODevice::ReadOnly));
    // Parsing the export back with ParseM3u shows that name, attributes and option lines survived
    // the round trip.
    const std::vector<ListEntry> entries = ParseM3u(QString::fromUtf8(m3uOut.readAll()));
    QCOMPARE(entries.size(), size_t(4));
    // The name keeps the comma that follows the attributes' first comma, and the attributes keep
    // "-1" and both quoting styles exactly.
    QCOMPARE(entries[0].name, QStringLiteral("CCTV-1, 综合"));
    QCOMPARE(entries[0].attributes, QStringLiteral("-1 tvg-logo=\"http://127.0.0.1/l.png\" group-title='央视'"));
    QCOMPARE(entries[0].options, QStringLiteral("#EXTVLCOPT:http-user-agent=UA"));
    // Entry 2 is the third row, the second half of the TVBox line, and keeps its group.
    QCOMPARE(entries[2].group, QStringLiteral("卫视"));
    QFile tvBoxOut(store.dir.filePath(QStringLiteral("out.txt")));
    QVERIFY(tvBoxOut.open(QIODevice::ReadOnly));
    // The text-imported row has no group and comes first, although it was added last; then each
    // group under its "#genre#" line, blank lines between. The comma in "CCTV-1, 综合" is dropped,
    // since a comma separates name and address here.
    QCOMPARE(QString::fromUtf8(tvBoxOut.readAll()),
             QStringLiteral(
                 "湖南卫视,http://127.0.0.1/2$备用#http://127.0.0.1/3\n\n央视,#genre#\nCCTV-1 综合,http://127.0.0.1/1\n"
                 "\n卫视,#genre#\n湖南卫视,http://127.0.0.1/2$备用\n湖南卫视,http://127.0.0.1/3\n"));
}

// Both forms keep one source on one line, whatever its texts hold, in ID order.
void TestCliStoreCommands::listForms()
{
    TempStore store;
    // The texts hold a tab, CR LF, a backslash and a trailing newline, which the list forms must
    // keep on one line.
    const std::vector<qint64> ids = store.add({
        {QStringLiteral("甲\t乙"), QStringLiteral("http://127.0.0.1/a\\b"), QStringLiteral("有效 12MS")},
        {QStringLiteral("多\r\n行"), QStringLiteral("http://127.0.0.1/c"), QString()},
        {QStringLiteral("丙"), QStringLiteral("http://127.0.0.1/d\n"), QStringLiteral("超时")},
    });
    // A deleted row leaves a gap: the order is by ID, not by position.
    store.connection.Execute(QStringLiteral("DELETE FROM 电视直播源 WHERE ID = ?"), {ids[1]});
    // This row gets the ID after ids[2], which the expected text uses as ids[2] + 1.
    store.add({{QStringLiteral("丁"), QStringLiteral("http://127.0.0.1/e"), QStringLiteral("失效")}});
    // The first row's name is replaced by one holding CR LF and a trailing backslash, so the
    // tab-holding name is no longer stored.
    store.connection.Execute(QStringLiteral("UPDATE 电视直播源 SET 节目名称 = ? WHERE ID = ?"),
                             {QStringLiteral("多\r\n行\\"), ids[0]});

    const CliResult tsv =
        runCli(inHome(store.dir.path(), {QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("tsv")}));
    QCOMPARE(tsv.exitCode, 0);
    // In tsv, CR becomes \r, LF \n and a backslash \\; a header line comes first. The add time is
    // the one TempStore::add stores.
    const QString expected = QStringLiteral("ID\t节目名称\t直播地址\t添加时间\t检测信息\n"
                                            "%1\t多\\r\\n行\\\\\thttp://127.0.0.1/a\\\\b\t2014年7月6日\t有效 12MS\n"
                                            "%2\t丙\thttp://127.0.0.1/d\\n\t2014年7月6日\t超时\n"
                                            "%3\t丁\thttp://127.0.0.1/e\t2014年7月6日\t失效\n")
                                 .arg(ids[0])
                                 .arg(ids[2])
                                 .arg(ids[2] + 1);
    QCOMPARE(tsv.out, expected);

    // The text form is checked by its lines: a header and the three remaining rows, empty parts
    // skipped.
    const CliResult text = runCli(inHome(store.dir.path(), {QStringLiteral("list")}));
    QCOMPARE(text.exitCode, 0);
    const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].contains(QStringLiteral("节目名称")) && lines[0].contains(QStringLiteral("直播地址")));
    // The text form escapes CR, LF and backslashes the same way as tsv.
    QVERIFY(lines[1].contains(QStringLiteral("多\\r\\n行\\\\"))
            && lines[1].endsWith(QStringLiteral("http://127.0.0.1/a\\\\b")));
    // The line starts with the last row's ID once leading blanks are trimmed.
    QVERIFY(lines[3].trimmed().startsWith(QString::number(ids[2] + 1) + u' ')
            && lines[3].contains(QStringLiteral("失效")));
    // The address column starts at the same terminal column on every line (these texts hold
    // ASCII and Chinese characters only; a Chinese character is two columns wide).
    const auto columnOf = [](const QString &line, const QString &text) {
        int columns = 0;
        for (const QChar c : line.left(line.indexOf(text)))
            columns += c.unicode() >= 0x2E80 ? 2 : 1;
        return columns;
    };
    // The header's address title sets the column; every row's address must start at that same
    // column.
    const int column = columnOf(lines[0], QStringLiteral("直播地址"));
    for (int i = 1; i < 4; ++i)
        QCOMPARE(columnOf(lines[i], QStringLiteral("http://")), column);
}

void TestCliStoreCommands::listStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QList<int>>("rows"); // positions in the seeded store, from 0
    // Every check text starting "有效" counts as valid, with or without a time or a size after it.
    QTest::newRow("valid takes every valid text") << QStringLiteral("valid") << QList<int>{0, 1, 2};
    QTest::newRow("timeout") << QStringLiteral("timeout") << QList<int>{3};
    QTest::newRow("failed") << QStringLiteral("failed") << QList<int>{4};
    // Unchecked takes both a null and an empty check text.
    QTest::newRow("unchecked") << QStringLiteral("unchecked") << QList<int>{5, 6};
}

// A status filter takes the rows a check of that status would take.
void TestCliStoreCommands::listStatus()
{
    QFETCH(QString, status);
    QFETCH(QList<int>, rows);
    TempStore store;
    const std::vector<qint64> ids = store.add({
        {QStringLiteral("a"), QStringLiteral("http://127.0.0.1/a"), QStringLiteral("有效")},
        {QStringLiteral("b"), QStringLiteral("http://127.0.0.1/b"), QStringLiteral("有效 850MS")},
        {QStringLiteral("c"), QStringLiteral("http://127.0.0.1/c"), QStringLiteral("有效 宽:640 高:360")},
        {QStringLiteral("d"), QStringLiteral("http://127.0.0.1/d"), QStringLiteral("超时")},
        {QStringLiteral("e"), QStringLiteral("http://127.0.0.1/e"), QStringLiteral("失效")},
        {QStringLiteral("f"), QStringLiteral("http://127.0.0.1/f"), QString()},
        {QStringLiteral("g"), QStringLiteral("http://127.0.0.1/g"), QStringLiteral("")},
    });
    const CliResult result = runCli(inHome(store.dir.path(), {QStringLiteral("list"), QStringLiteral("--status"),
                                                              status, QStringLiteral("--format=tsv")}));
    QCOMPARE(result.exitCode, 0);
    // The first line is the tsv header; the rest carry the ID in their first field.
    QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    lines.removeFirst();
    QList<qint64> listed;
    for (const QString &line : lines)
        listed << line.section(u'\t', 0, 0).toLongLong();
    QList<qint64> expected;
    for (int r : rows)
        expected << ids[size_t(r)];
    // The IDs must match in order as well as in number.
    QCOMPARE(listed, expected);
}

void TestCliStoreCommands::exportBytes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("fileName"); // as given on the command line
    QTest::addColumn<QString>("written");  // the file that must appear
    QTest::addColumn<QByteArray>("bytes");
    // Every exported file starts with the UTF-8 byte order mark.
    const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray valid = QStringLiteral("央视=>http://127.0.0.1/1\r\n体育=>http://127.0.0.1/3\r\n").toUtf8();
    // Without --filter only rows whose check text starts "有效" are exported, and the ini suffix
    // "tv" is added.
    QTest::newRow("valid by default, suffix added")
        << QStringList{} << QStringLiteral("out") << QStringLiteral("out.tv") << mark + valid;
    // A name already ending in the suffix, in any case, is written as given, with no second
    // suffix.
    QTest::newRow("suffix already there") << QStringList{QStringLiteral("--filter"), QStringLiteral("valid")}
                                          << QStringLiteral("out.TV") << QStringLiteral("out.TV") << mark + valid;
    // All rows in ID order, including the timed-out and the unchecked one.
    QTest::newRow("all")
        << QStringList{QStringLiteral("--filter=all")} << QStringLiteral("全部") << QStringLiteral("全部.tv")
        << mark
               + QStringLiteral("央视=>http://127.0.0.1/1\r\n坏台=>http://127.0.0.1/2\r\n体育=>http://127.0.0.1/3\r\n"
                                "慢台=>http://127.0.0.1/4\r\n新台=>http://127.0.0.1/5\r\n")
                     .toUtf8();
    // Failed takes only "失效", not the timed-out row.
    QTest::newRow("failed") << QStringList{QStringLiteral("--filter"), QStringLiteral("failed")}
                            << QStringLiteral("bad") << QStringLiteral("bad.tv")
                            << mark + QStringLiteral("坏台=>http://127.0.0.1/2\r\n").toUtf8();
}

// The file holds the text export's bytes, with the separator and suffix of pz.ini.
void TestCliStoreCommands::exportBytes()
{
    QFETCH(QStringList, options);
    QFETCH(QString, fileName);
    QFETCH(QString, written);
    QFETCH(QByteArray, bytes);
    TempStore store;
    store.add({
        {QStringLiteral("央视"), QStringLiteral("http://127.0.0.1/1"), QStringLiteral("有效")},
        {QStringLiteral("坏台"), QStringLiteral("http://127.0.0.1/2"), QStringLiteral("失效")},
        {QStringLiteral("体育"), QStringLiteral("http://127.0.0.1/3"), QStringLiteral("有效 12MS 宽:640 高:360")},
        {QStringLiteral("慢台"), QStringLiteral("http://127.0.0.1/4"), QStringLiteral("超时")},
        {QStringLiteral("新台"), QStringLiteral("http://127.0.0.1/5"), QString()},
    });
    // Writes pz.ini into the home folder before the run, so the export reads "=>" as separator and
    // "tv" as suffix.
    QVERIFY(writeIni(store.dir.path(), [](Settings &settings) {
        settings.exportSeparator.set(QStringLiteral("=>"));
        settings.exportSuffix.set(QStringLiteral("tv"));
    }));
    const QString path = store.dir.filePath(fileName);
    const CliResult result = runCli(inHome(store.dir.path(), QStringList{QStringLiteral("export"), path} + options));
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.contains(QStringLiteral("节目源导出成功！")), qPrintable(result.out));
    QFile file(store.dir.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

void TestCliStoreCommands::removals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("kept"); // positions in the seeded store, from 0
    // Rows 0 and 3 hold exactly "失效"; row 2 also contains "失效" but starts "有效" and is kept.
    QTest::newRow("failed") << QStringList{QStringLiteral("purge"), QStringLiteral("--status"),
                                           QStringLiteral("failed")}
                            << QList<int>{1, 2, 4};
    // Only row 1 has timed out.
    QTest::newRow("timed out") << QStringList{QStringLiteral("purge"), QStringLiteral("--status=timeout")}
                               << QList<int>{0, 2, 3, 4};
    // Address /1 appears in rows 0, 2 and 4; only row 4, the last added, stays, beside the unique
    // rows 1 and 3.
    QTest::newRow("same address keeps the last added")
        << QStringList{QStringLiteral("dedupe"), QStringLiteral("--by"), QStringLiteral("url")} << QList<int>{1, 3, 4};
    // Name A is in rows 0 and 2 and name B in rows 1 and 4; rows 2 and 4 stay, with row 3, the
    // only C.
    QTest::newRow("same name keeps the last added")
        << QStringList{QStringLiteral("dedupe"), QStringLiteral("--by"), QStringLiteral("name")} << QList<int>{2, 3, 4};
    // --yes is given, and no row may be left.
    QTest::newRow("clear") << QStringList{QStringLiteral("clear"), QStringLiteral("--yes")} << QList<int>{};
}

// Each removal takes exactly the rows the window's removal takes, and says how many.
void TestCliStoreCommands::removals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, kept);
    TempStore store;
    const std::vector<qint64> ids = store.add({
        {QStringLiteral("A"), QStringLiteral("http://127.0.0.1/1"), QStringLiteral("失效")},
        {QStringLiteral("B"), QStringLiteral("http://127.0.0.1/2"), QStringLiteral("超时")},
        {QStringLiteral("A"), QStringLiteral("http://127.0.0.1/1"), QStringLiteral("有效 失效前 12MS")},
        {QStringLiteral("C"), QStringLiteral("http://127.0.0.1/3"), QStringLiteral("失效")},
        {QStringLiteral("B"), QStringLiteral("http://127.0.0.1/1"), QString()},
    });
    const CliResult result = runCli(inHome(store.dir.path(), arguments));
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QList<qint64> expected;
    for (int r : kept)
        expected << ids[size_t(r)];
    QCOMPARE(storedIds(store), expected);
    // The output ends with the count removed, 5 rows minus those kept, e.g. ": 2 条" for the failed
    // case.
    QVERIFY2(result.out.endsWith(QStringLiteral(": %1 条\n").arg(5 - kept.size())), qPrintable(result.out));
}

// Without --home the folder named by SHUXIA_HOME is the program folder.
void TestCliStoreCommands::homeFromEnvironment()
{
    TempStore store;
    store.add({{QStringLiteral("环境"), QStringLiteral("http://127.0.0.1/env"), QString()}});
    QProcess process;
    prepareCli(process);
    // The environment comes from prepareCli and gains SHUXIA_HOME; the arguments carry no --home,
    // so only the variable can point to the store.
    QProcessEnvironment environment = process.processEnvironment();
    environment.insert(QStringLiteral("SHUXIA_HOME"), store.dir.path());
    process.setProcessEnvironment(environment);
    process.setArguments({QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("tsv")});
    process.start();
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // The seeded row found in the tsv output shows that the tool read the store in that folder.
    QVERIFY2(out.contains(QStringLiteral("\t环境\thttp://127.0.0.1/env\t")), qPrintable(out));
}

QTEST_GUILESS_MAIN(TestCliStoreCommands)
#include "tst_cli_store_commands.moc"
