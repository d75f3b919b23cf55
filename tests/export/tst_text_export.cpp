// Catches an export that takes the wrong rows, changes cell text, ends with a zero byte, doubles
// or drops the suffix, reports success when the file could not be written, or leaves a cut file
// in place of the old one when the export dies or fails mid-way.
#include "base/status_line.h"
#include "export/text_export.h"
#include "hostile_places.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds a grid row with only name, url, status and tick set; every other field keeps SourceRow's
// defaults.
SourceRow makeRow(const QString &name, const QString &url, const QString &status, bool ticked = false)
{
    SourceRow row;
    row.record.name = name;
    row.record.url = url;
    row.record.status = status;
    row.ticked = ticked;
    return row;
}

// Five rows covering every status kind; rows 1 and 3 are ticked.
std::vector<SourceRow> fixtureRows()
{
    // The second row's status starts with 有效 but carries delay and size, and the Valid case below
    // still expects it taken. The fifth row has an empty status and is expected only under All.
    return {
        makeRow(QStringLiteral("CCTV-1"), QStringLiteral("http://h/1"), QStringLiteral("有效"), true),
        makeRow(QStringLiteral("CCTV-2"), QStringLiteral("http://h/2"), QStringLiteral("有效 120MS 宽:640 高:360")),
        makeRow(QStringLiteral("湖南卫视"), QStringLiteral("rtmp://h/3"), QStringLiteral("超时"), true),
        makeRow(QStringLiteral("凤凰"), QStringLiteral("http://h/4"), QStringLiteral("失效")),
        makeRow(QStringLiteral("未检"), QStringLiteral("http://h/5"), QString()),
    };
}

// Puts the UTF-8 byte order mark EF BB BF in front of the given lines. Every expected export in
// these tests starts with it, even when no line is taken.
QByteArray withMark(const char *utf8Lines)
{
    return QByteArray("\xEF\xBB\xBF") + QByteArray(utf8Lines);
}

// Returns the file's bytes, or the text <missing> when the file cannot be opened. A failed
// comparison then shows a readable value instead of an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestTextExport : public QObject
{
    Q_OBJECT
private slots:
    void filterTakesRows_data();
    void filterTakesRows();
    void separatorIsWrittenUnchanged_data();
    void separatorIsWrittenUnchanged();
    void suffixIsAppendedOnce_data();
    void suffixIsAppendedOnce();
    void smallPiecesGiveTheSameBytes();
    void writerReplacesFileAndReports();
    void fullDiskIsAFailure();
    void unwritablePathIsReportedAsFailure_data();
    void unwritablePathIsReportedAsFailure();
    void cutExportLeavesOldFile_data();
    void cutExportLeavesOldFile();
};

// Each row gives a grid, a filter and the exact file bytes that takeLines followed by fileBytes
// must produce with a comma separator. Every line ends in CR LF.
void TestTextExport::filterTakesRows_data()
{
    QTest::addColumn<std::vector<SourceRow>>("rows");
    QTest::addColumn<ExportRowFilter>("filter");
    QTest::addColumn<QByteArray>("expected");

    const auto rows = fixtureRows();
    QTest::newRow("valid: plain and with delay and size")
        << rows << ExportRowFilter::Valid << withMark("CCTV-1,http://h/1\r\nCCTV-2,http://h/2\r\n");
    QTest::newRow("all: every row in grid order")
        << rows << ExportRowFilter::All
        << withMark("CCTV-1,http://h/1\r\nCCTV-2,http://h/2\r\n湖南卫视,rtmp://h/3\r\n凤凰,http://h/4\r\n未检,http://h/"
                    "5\r\n");
    QTest::newRow("ticked: rows 1 and 3")
        << rows << ExportRowFilter::Ticked << withMark("CCTV-1,http://h/1\r\n湖南卫视,rtmp://h/3\r\n");
    QTest::newRow("failed: only 失效") << rows << ExportRowFilter::Failed << withMark("凤凰,http://h/4\r\n");

    // Clears every tick, so the Ticked filter finds nothing and the result must be the mark alone.
    auto unticked = rows;
    for (SourceRow &row : unticked)
        row.ticked = false;
    QTest::newRow("ticked, nothing ticked: mark alone") << unticked << ExportRowFilter::Ticked << withMark("");
    // Row 3 alone has status 超时, which counts as neither valid nor failed, so both the Valid and
    // the Failed case must yield only the mark.
    const std::vector<SourceRow> timedOutOnly{rows[2]};
    QTest::newRow("valid, no valid row: mark alone") << timedOutOnly << ExportRowFilter::Valid << withMark("");
    QTest::newRow("failed, no failed row: mark alone") << timedOutOnly << ExportRowFilter::Failed << withMark("");
    // Every filter on an empty grid must still produce the three mark bytes, never an empty file.
    for (ExportRowFilter filter :
         {ExportRowFilter::Valid, ExportRowFilter::All, ExportRowFilter::Ticked, ExportRowFilter::Failed})
        QTest::addRow("empty grid, filter %d", int(filter)) << std::vector<SourceRow>() << filter << withMark("");
}

void TestTextExport::filterTakesRows()
{
    QFETCH(std::vector<SourceRow>, rows);
    QFETCH(ExportRowFilter, filter);
    QFETCH(QByteArray, expected);
    // Filtering and encoding are checked together: takeLines picks and orders the lines, and
    // fileBytes joins each name and url with the separator.
    QCOMPARE(TextExport::fileBytes(TextExport::takeLines(rows, filter), QStringLiteral(",")), expected);
}

void TestTextExport::separatorIsWrittenUnchanged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QByteArray>("expected");

    // Each case encodes a single line. The separator and both cells must reach the bytes exactly
    // as given, with no quoting or escaping.
    QTest::newRow("default comma") << QStringLiteral("CCTV-1") << QStringLiteral("http://h/1") << QStringLiteral(",")
                                   << withMark("CCTV-1,http://h/1\r\n");
    // A null QString separator joins name and url with nothing between them.
    QTest::newRow("empty joins directly")
        << QStringLiteral("CCTV-1") << QStringLiteral("http://h/1") << QString() << withMark("CCTV-1http://h/1\r\n");
    QTest::newRow("long Chinese separator")
        << QStringLiteral("A") << QStringLiteral("B") << QStringLiteral(" —分隔— ") << withMark("A —分隔— B\r\n");
    // Commas, double quotes and a CR LF inside a cell are expected in the output raw, exactly as
    // in the cell.
    QTest::newRow("separator, quotes and line break inside cells")
        << QStringLiteral("a,\"b\"\r\nc") << QStringLiteral("http://h/?x=1,2") << QStringLiteral(",")
        << withMark("a,\"b\"\r\nc,http://h/?x=1,2\r\n");
}

void TestTextExport::separatorIsWrittenUnchanged()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(QString, separator);
    QFETCH(QByteArray, expected);
    // The brace list builds one ExportLine from name and url.
    const QByteArray bytes = TextExport::fileBytes({{name, url}}, separator);
    QCOMPARE(bytes, expected);
    // Checks separately that no terminating zero byte from a C string reaches the file.
    QVERIFY(!bytes.endsWith('\0'));
}

// exportPath must append a dot and the suffix unless the last path part already ends with them,
// compared without regard to case. A folder name that ends in the suffix does not count.
void TestTextExport::suffixIsAppendedOnce_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");

    QTest::newRow("bare name") << QStringLiteral("/d/list") << QStringLiteral("txt") << QStringLiteral("/d/list.txt");
    QTest::newRow("already has it") << QStringLiteral("/d/list.txt") << QStringLiteral("txt")
                                    << QStringLiteral("/d/list.txt");
    QTest::newRow("case ignored") << QStringLiteral("/d/LIST.TXT") << QStringLiteral("txt")
                                  << QStringLiteral("/d/LIST.TXT");
    QTest::newRow("other extension kept")
        << QStringLiteral("/d/list.m3u") << QStringLiteral("txt") << QStringLiteral("/d/list.m3u.txt");
    QTest::newRow("suffix without its dot")
        << QStringLiteral("/d/listtxt") << QStringLiteral("txt") << QStringLiteral("/d/listtxt.txt");
    QTest::newRow("folder name with the suffix")
        << QStringLiteral("/d.txt/list") << QStringLiteral("txt") << QStringLiteral("/d.txt/list.txt");
    // The check is against the given suffix only, so list.txt with suffix tv becomes list.txt.tv.
    QTest::newRow("user suffix tv") << QStringLiteral("/d/list.txt") << QStringLiteral("tv")
                                    << QStringLiteral("/d/list.txt.tv");
    // With an empty suffix only the dot is appended, and a name that already ends in a dot is left
    // as it is.
    QTest::newRow("empty suffix leaves a final dot")
        << QStringLiteral("/d/list") << QString() << QStringLiteral("/d/list.");
    QTest::newRow("empty suffix, dot already there")
        << QStringLiteral("/d/list.") << QString() << QStringLiteral("/d/list.");
}

void TestTextExport::suffixIsAppendedOnce()
{
    QFETCH(QString, chosen);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    QCOMPARE(TextExport::exportPath(chosen, suffix), expected);
}

void TestTextExport::smallPiecesGiveTheSameBytes()
{
    // Lines shorter and longer than a piece, so pieces are handed on both full and grown.
    const std::vector<TextExport::ExportLine> lines{
        {QStringLiteral("短"), QStringLiteral("http://h/1")},
        {QString(40, QChar(u'长')), QStringLiteral("http://h/") + QString(50, QChar(u'x'))},
        {QStringLiteral("📺"), QStringLiteral("http://h/3")},
    };
    // whole is the reference, encoded in one go, that the bytes streamed in pieces must equal.
    const QByteArray whole = TextExport::fileBytes(lines, QStringLiteral(","));
    // mid(3) skips the three mark bytes before decoding. 📺 is a surrogate pair in QString and four
    // bytes in UTF-8, so it tests that a character outside the BMP is not cut apart.
    QCOMPARE(QString::fromUtf8(whole.mid(3)), QStringLiteral("短,http://h/1\r\n") + lines[1].name + u',' + lines[1].url
                                                  + QStringLiteral("\r\n📺,http://h/3\r\n"));
    QByteArray joined;
    int pieces = 0;
    // encodeFile hands the output to the callback in pieces of the size given last, 32 here. The
    // callback returns true to accept each piece.
    QVERIFY(TextExport::encodeFile(
        lines, QStringLiteral(","),
        [&](QByteArrayView piece) {
            joined.append(piece);
            ++pieces;
            return true;
        },
        32));
    QCOMPARE(joined, whole);
    // The output is 16 + 182 + 17 lines' bytes plus the 3-byte mark, 218 in all, so at 32 bytes
    // per piece at least three pieces must arrive.
    QVERIFY(pieces >= 3);

    // The callback accepts the first piece and refuses the second, so encodeFile must return
    // false.
    int calls = 0;
    QVERIFY(!TextExport::encodeFile(
        lines, QStringLiteral(","), [&](QByteArrayView) { return ++calls < 2; }, 32));
    QCOMPARE(calls, 2); // the writer stops at the first refused piece
}

void TestTextExport::writerReplacesFileAndReports()
{
    // QTemporaryDir removes itself and its files when the test ends.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("导出.txt"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old file is 4096 bytes, longer than the new content. A writer that wrote over it in
        // place without truncating would leave x bytes at the end.
        old.write(QByteArray(4096, 'x'));
    }
    StatusLine status;
    QStringList shown;
    // Records every text the status line shows, in order.
    connect(&status, &StatusLine::textChanged, this, [&shown](const QString &text) { shown << text; });

    TextExport::ExportJob job;
    // Only 凤凰 has status 失效, so exactly one line is expected.
    job.lines = TextExport::takeLines(fixtureRows(), ExportRowFilter::Failed);
    // The chosen name has no suffix. ExportTextSources must add .txt, and so land on target.
    job.chosenName = dir.filePath(QStringLiteral("导出"));
    job.separator = QStringLiteral(",");
    job.suffix = QStringLiteral("txt");
    QVERIFY(TextExport::ExportTextSources(job, status));

    QCOMPARE(readFile(target), withMark("凤凰,http://h/4\r\n"));
    // Exactly two status texts are expected, the start text and then the success text, with
    // nothing between them.
    QCOMPARE(shown, QStringList({TextExport::kStarted, TextExport::kSucceeded}));
}

void TestTextExport::fullDiskIsAFailure()
{
    // On Linux every write to /dev/full fails with ENOSPC.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    const auto lines = TextExport::takeLines(fixtureRows(), ExportRowFilter::All);
    // writeFile returns an error text that is empty on success. Here it must be non-empty.
    QVERIFY(!TextExport::writeFile(QStringLiteral("/dev/full"), lines, QStringLiteral(",")).isEmpty());
    // A device is written in place, never renamed over.
    QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
}

// Three ways a path cannot be written. The test body sets up each kind.
void TestTextExport::unwritablePathIsReportedAsFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing folder") << QStringLiteral("missing");
    QTest::newRow("a folder's name") << QStringLiteral("folder");
    QTest::newRow("no permission") << QStringLiteral("readonly");
}

void TestTextExport::unwritablePathIsReportedAsFailure()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString chosen;
    if (kind == QStringLiteral("missing")) {
        // The folder 没有 is never created.
        chosen = dir.filePath(QStringLiteral("没有/list"));
    } else if (kind == QStringLiteral("folder")) {
        // A folder named list.txt takes the place that the name with its suffix would use.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("list.txt")));
        chosen = dir.filePath(QStringLiteral("list"));
    } else {
        // Root ignores permission bits, so the write would succeed and the case could not fail as
        // intended.
        if (geteuid() == 0)
            QSKIP("permissions do not bind root");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ro")));
        // Gives the owner read and enter rights but no write right, so no file can be created
        // inside.
        QVERIFY(
            QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        chosen = dir.filePath(QStringLiteral("ro/list"));
    }
    StatusLine status;
    TextExport::ExportJob job;
    job.lines = TextExport::takeLines(fixtureRows(), ExportRowFilter::All);
    job.chosenName = chosen;
    job.separator = QStringLiteral(",");
    job.suffix = QStringLiteral("txt");
    QVERIFY(!TextExport::ExportTextSources(job, status));
    // The failure is shown on the status line. The message puts the actual text in the log when
    // the prefix check fails.
    QVERIFY2(status.text().startsWith(TextExport::kFailedPrefix), qPrintable(status.text()));
    // The text must end with the path actually tried, suffix included, in native separators.
    QVERIFY(status.text().endsWith(QDir::toNativeSeparators(chosen + QStringLiteral(".txt"))));
}

void TestTextExport::cutExportLeavesOldFile_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("process ends mid-write") << true;
    QTest::newRow("write fails mid-way") << false;
}

// The file size limit stops the write after 64 KiB of an export of about 1 MiB: by default the
// process dies of it; with the signal ignored the write fails instead.
void TestTextExport::cutExportLeavesOldFile()
{
    QFETCH(bool, killed);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("list.txt"));
    // The old content that must survive both kinds of cut export.
    const QByteArray old = withMark("旧,http://h/old\r\n");
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // Each line is 13 + 1 + 20 + 2 = 36 bytes, so 20000 lines come to 720000 bytes plus the mark,
    // far beyond the 64 KiB limit.
    std::vector<TextExport::ExportLine> lines(20000,
                                              {QStringLiteral("CCTV-1 高清"), QStringLiteral("http://h/live/1.m3u8")});

    if (killed) {
        // The killed case runs in a forked child, so the signal ends only the child and not the
        // test runner.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Sets the default action of SIGXFSZ, which ends the process, whatever action the
            // parent had set.
            std::signal(SIGXFSZ, SIG_DFL);
            // The limit object lives until _exit, so the whole write runs under it.
            const FileSizeLimit limit(64 * 1024, FileSizeLimit::Signal::AsItIs);
            TextExport::writeFile(target, lines, QStringLiteral(","));
            // _exit skips Qt and static destructors in the child. Reaching it means the write did
            // not kill the process, and the parent's check then fails.
            _exit(0);
        }
        int status = 0;
        // waitpid reaps the child, and its status must show that SIGXFSZ killed it.
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);
    } else {
        QString error;
        {
            // The limit is scoped to this block, so later file work such as reading the target
            // back runs without it.
            const FileSizeLimit limit(64 * 1024);
            error = TextExport::writeFile(target, lines, QStringLiteral(","));
        }
        QVERIFY(!error.isEmpty());
        // A failed run cleans up after itself; a killed one may leave its temporary file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("list.txt")});
    }
    // In both cases the old bytes must remain unchanged, so the target may not be truncated or
    // written in place before the new content is complete.
    QCOMPARE(readFile(target), old);
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, since no widgets are used.
QTEST_GUILESS_MAIN(TestTextExport)
#include "tst_text_export.moc"
