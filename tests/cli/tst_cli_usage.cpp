// Catches a command line that is acted on although it is wrong, or that fails without the right
// exit code and one clear line on stderr, or that touches the store when it should not.
#include "cli_runner.h"
#include "temp_store.h"

#include <QFile>

// Each slot runs the tool through runCli or inHome on a throwaway folder, then checks the exit
// code, the stderr lines, stdout and what the folder holds afterwards.
class TestCliUsage : public QObject
{
    Q_OBJECT
private slots:
    void rejected_data();
    void rejected();
    void help_data();
    void help();
    void importNeedsEveryFile();
    void unusableHome_data();
    void unusableHome();
};

// Each case runs on a home holding one source; after a refusal it must still hold exactly that.
void TestCliUsage::rejected_data()
{
    QTest::addColumn<QStringList>("arguments"); // after "--home HOME"; "MISSING" names a file that is not there
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason"); // a piece of the error line

    // The lambda keeps each case to one call; the name stays a const char * because QTest::newRow
    // takes one.
    const auto row = [](const char *name, const QStringList &arguments, int code, const QString &reason) {
        QTest::newRow(name) << arguments << code << reason;
    };
    const QString missing = QStringLiteral("MISSING");
    row("no command", {}, 2, QStringLiteral("缺少命令"));
    row("unknown command", {QStringLiteral("show")}, 2, QStringLiteral("未知命令 show"));
    row("option of another command", {QStringLiteral("list"), QStringLiteral("--jobs"), QStringLiteral("2")}, 2,
        QStringLiteral("没有选项 --jobs"));
    // --jobs belongs to check, but given before the command it is still refused; the reason is
    // only the option's name, so the exact wording is left free.
    row("option before its command", {QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("check")}, 2,
        QStringLiteral("--jobs"));
    row("single dash option", {QStringLiteral("list"), QStringLiteral("-x")}, 2, QStringLiteral("未知选项 -x"));
    row("value outside the choices", {QStringLiteral("list"), QStringLiteral("--status"), QStringLiteral("good")}, 2,
        QStringLiteral("valid|timeout|failed|unchecked"));
    row("value missing at the end", {QStringLiteral("list"), QStringLiteral("--format")}, 2,
        QStringLiteral("--format 缺少值"));
    row("value given to a flag", {QStringLiteral("clear"), QStringLiteral("--yes=1")}, 2,
        QStringLiteral("--yes 不带值"));
    row("import without a file", {QStringLiteral("import")}, 2, QStringLiteral("import 缺少"));
    // This row uses a file that does not exist, so it passes only if the encoding is checked
    // before the file is opened; reading first would end with code 1 and 无法读取.
    row("unknown encoding", {QStringLiteral("import"), missing, QStringLiteral("--encoding"), QStringLiteral("big5")},
        2, QStringLiteral("auto|ansi|utf-8|unicode"));
    row("export without a file", {QStringLiteral("export")}, 2, QStringLiteral("export 缺少"));
    row("export to two files", {QStringLiteral("export"), QStringLiteral("a"), QStringLiteral("b")}, 2,
        QStringLiteral("多出参数 b"));
    row("list takes no file", {QStringLiteral("list"), QStringLiteral("x.txt")}, 2, QStringLiteral("多出参数 x.txt"));
    row("two check modes", {QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--unchecked")}, 2,
        QStringLiteral("只能选一个"));
    // An explicit empty value after "=" is its own error, apart from a value missing at the end.
    row("empty check status", {QStringLiteral("check"), QStringLiteral("--status=")}, 2, QStringLiteral("不能为空"));
    row("no jobs", {QStringLiteral("check"), QStringLiteral("--jobs"), QStringLiteral("0")}, 2,
        QStringLiteral("1 到 64"));
    row("too many jobs", {QStringLiteral("check"), QStringLiteral("--jobs"), QStringLiteral("65")}, 2,
        QStringLiteral("1 到 64"));
    // "4x" must be refused as a whole, not read as 4.
    row("jobs not a number", {QStringLiteral("check"), QStringLiteral("--jobs"), QStringLiteral("4x")}, 2,
        QStringLiteral("1 到 64"));
    row("zero time-out", {QStringLiteral("check"), QStringLiteral("--timeout"), QStringLiteral("0")}, 2,
        QStringLiteral("--timeout"));
    // --wait is taken before the command here and after it, in the "=" form, in the next row; both
    // forms are checked against the same range.
    row("lock wait not a number", {QStringLiteral("--wait"), QStringLiteral("soon"), QStringLiteral("list")}, 2,
        QStringLiteral("--wait 须是 0 到 86400"));
    row("negative lock wait", {QStringLiteral("list"), QStringLiteral("--wait=-1")}, 2,
        QStringLiteral("--wait 须是 0 到 86400"));
    row("lock wait without seconds", {QStringLiteral("list"), QStringLiteral("--wait")}, 2,
        QStringLiteral("--wait 缺少秒数"));
    row("purge without a status", {QStringLiteral("purge")}, 2, QStringLiteral("--status failed"));
    row("purge of valid sources", {QStringLiteral("purge"), QStringLiteral("--status"), QStringLiteral("valid")}, 2,
        QStringLiteral("failed|timeout"));
    row("dedupe without a column", {QStringLiteral("dedupe")}, 2, QStringLiteral("--by url"));
    row("clear without consent", {QStringLiteral("clear")}, 2, QStringLiteral("--yes"));
    // Code 1 rather than 2: the command line is valid, but the work fails on the file.
    row("missing list file", {QStringLiteral("import"), missing}, 1, QStringLiteral("无法读取"));
    row("export into a missing folder", {QStringLiteral("export"), QStringLiteral("MISSING/out")}, 1,
        QStringLiteral("无法写入"));
}

void TestCliUsage::rejected()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    TempStore store;
    // The one seeded row is marked failed, so a purge or clear that ran in spite of a refusal
    // would bring the count below 1.
    store.add({{QStringLiteral("台"), QStringLiteral("http://127.0.0.1/1"), QStringLiteral("失效")}});
    const QString missing = store.dir.filePath(QStringLiteral("不在这里"));
    // replaceInStrings replaces inside every argument, so "MISSING/out" becomes a path under a
    // folder that is never made.
    arguments.replaceInStrings(QStringLiteral("MISSING"), missing);

    const CliResult result = runCli(inHome(store.dir.path(), arguments));
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    // Exactly one stderr line: a refusal must not add usage text or a second message.
    QCOMPARE(result.errorLines().size(), 1);
    const QString line = result.errorLines().first();
    QVERIFY2(line.startsWith(QStringLiteral("shuxia-cli: ")) && line.contains(reason), qPrintable(line));
    QCOMPARE(store.count(), 1);
}

void TestCliUsage::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("synopsis");
    QTest::newRow("tool") << QStringList{QStringLiteral("--help")}
                          << QStringLiteral("用法: shuxia-cli [--home 文件夹] 命令");
    QTest::newRow("help command") << QStringList{QStringLiteral("help"), QStringLiteral("check")}
                                  << QStringLiteral("用法: shuxia-cli [--home 文件夹] check [--all]");
    const QStringList commands{QStringLiteral("import"), QStringLiteral("list"),  QStringLiteral("check"),
                               QStringLiteral("export"), QStringLiteral("purge"), QStringLiteral("dedupe"),
                               QStringLiteral("clear")};
    for (const QString &command : commands) {
        QTest::addRow("%s --help", qPrintable(command))
            << QStringList{command, QStringLiteral("--help")}
            << QStringLiteral("用法: shuxia-cli [--home 文件夹] ") + command;
    }
    // -h comes first and purge --status valid is refused in rejected(), so help must be handled
    // before option values are checked.
    QTest::newRow("help wins over bad options")
        << QStringList{QStringLiteral("-h"), QStringLiteral("purge"), QStringLiteral("--status"),
                       QStringLiteral("valid")}
        << QStringLiteral("用法: shuxia-cli [--home 文件夹] purge [--status failed|timeout]");
}

// Help goes to stdout, succeeds and neither needs nor touches a program folder.
void TestCliUsage::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, synopsis);
    QTemporaryDir home;
    // The temporary folder holds no store, so help must succeed without one.
    const CliResult result = runCli(inHome(home.path(), arguments));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QVERIFY2(result.out.startsWith(synopsis), qPrintable(result.out));
    // An empty folder afterwards shows that help made no store file.
    QVERIFY(QDir(home.path()).isEmpty());
}

// One unreadable file among several stops the import before anything is stored.
void TestCliUsage::importNeedsEveryFile()
{
    TempStore store;
    const QString good = store.dir.filePath(QStringLiteral("good.txt"));
    QFile file(good);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One name,url line ending in CRLF, the same form writeList produces in the other tests.
    file.write("A,http://127.0.0.1/a\r\n");
    file.close();
    // The readable file comes first, so a tool that stored rows file by file would already have
    // stored its row when it reached the missing one.
    const CliResult result = runCli(
        inHome(store.dir.path(), {QStringLiteral("import"), good, store.dir.filePath(QStringLiteral("gone.txt"))}));
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.errorLines().size(), 1);
    QVERIFY(result.err.contains(QStringLiteral("gone.txt")));
    // Zero rows: the good file's row was not kept after the second file failed.
    QCOMPARE(store.count(), 0);
}

void TestCliUsage::unusableHome_data()
{
    QTest::addColumn<bool>("folderThere");
    QTest::addColumn<QByteArray>("storeBytes"); // empty: no store file
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << false << QByteArray() << QStringLiteral("程序文件夹不存在");
    // The bytes are a text line in list form, not a database, so opening the store must fail.
    QTest::newRow("store is not a database")
        << true << QByteArray("CCTV-1,http://127.0.0.1/1\r\n") << QStringLiteral("无法打开");
}

// A home that cannot be used is a failure of the work, reported once; nothing is made in it.
void TestCliUsage::unusableHome()
{
    QFETCH(bool, folderThere);
    QFETCH(QByteArray, storeBytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // In the missing case the home is a subfolder named 无 that is never created.
    const QString home = folderThere ? dir.path() : dir.filePath(QStringLiteral("无"));
    const QString storePath = QDir(home).filePath(QStringLiteral("节目源.mdb"));
    // Empty bytes mean no store file is written, so the first case has neither folder nor file.
    if (!storeBytes.isEmpty()) {
        QFile store(storePath);
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write(storeBytes);
    }
    const CliResult result = runCli(inHome(home, {QStringLiteral("list")}));
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.errorLines().size(), 1);
    QVERIFY2(result.err.contains(reason), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    // Either the home still does not exist, or it holds only the planted store file, so no
    // journal, lock or other file was left in it.
    QVERIFY(!QFileInfo::exists(home)
            || QDir(home).entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   == QStringList{QStringLiteral("节目源.mdb")});
    if (!storeBytes.isEmpty()) {
        QFile store(storePath);
        QVERIFY(store.open(QIODevice::ReadOnly));
        // A store that could not be opened must keep its bytes exactly as planted.
        QCOMPARE(store.readAll(), storeBytes);
    }
}

// The tests need an event loop for child processes but no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestCliUsage)
#include "tst_cli_usage.moc"
