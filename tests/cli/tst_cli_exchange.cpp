// Catches a command line whose exchange export writes other rows or another file name than asked,
// whose import of an .LSX file goes through the text parser (whatever --encoding says), or that
// reports success, or stores anything, for a file it could not read.
#include "cli_runner.h"
#include "temp_store.h"

#include <QFile>

namespace {

// Formats each stored row as "ID:name:check text", so a comparison also catches rows stored under
// unexpected IDs or with a changed check text; a null check text leaves nothing after the second
// colon, as in "5:丙:".
QStringList names(TempStore &store)
{
    std::vector<SourceRow> rows;
    SourceStore::readAll(store.connection, rows);
    QStringList list;
    for (const SourceRow &row : rows)
        list << QString::number(row.record.id) + u':' + row.record.name + u':' + row.record.status;
    return list;
}

} // namespace

class TestCliExchange : public QObject
{
    Q_OBJECT
private slots:
    void exportAndImportBothWays_data();
    void exportAndImportBothWays();
    void textFileNamedLsxIsRefused();
    void jetFilesImportWithoutLibraryNoise();
};

// Each row gives the extra export options, the name passed on the command line, the file that must
// then exist, and the rows the import must add. The IDs start at 3 because the target already
// holds rows 1 and 2, so "3:乙:失效" in the failed case is the source's second row under its new ID.
void TestCliExchange::exportAndImportBothWays_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("valid, name without extension") << QStringList{} << "list"
                                                   << "list.LSX" << QStringList{"3:甲:有效 88MS"};
    // "list.lsx" must appear as "list.LSX": the written name takes the suffix in upper case,
    // whatever case was given.
    QTest::newRow("all, name ending in .lsx") << QStringList{"--filter", "all"} << "list.lsx"
                                              << "list.LSX" << QStringList{"3:甲:有效 88MS", "4:乙:失效", "5:丙:"};
    // A foreign suffix is kept and ".LSX" is added after it, giving "list.txt.LSX".
    QTest::newRow("failed, name ending in .txt") << QStringList{"--filter", "failed"} << "list.txt"
                                                 << "list.txt.LSX" << QStringList{"3:乙:失效"};
}

void TestCliExchange::exportAndImportBothWays()
{
    QFETCH(QStringList, options);
    QFETCH(QString, given);
    QFETCH(QString, written);
    QFETCH(QStringList, expected);
    TempStore source;
    source.add({{"甲", "http://127.0.0.1/1", "有效 88MS"},
                {"乙", "http://127.0.0.1/2", "失效"},
                {"丙", "http://127.0.0.1/3", QString()}});
    // The export goes to a directory of its own, so QFile::exists checks just the name the tool
    // chose.
    QTemporaryDir out;
    const CliResult exported =
        runCli(inHome(source.dir.path(), QStringList{"export", out.filePath(given), "--format", "lsx"} + options));
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
    QVERIFY(exported.out.contains("小枢匣格式 节目源导出成功！"));
    QVERIFY2(QFile::exists(out.filePath(written)), qPrintable(exported.out));

    // The two rows already there show that an import adds to a store; mid(2) below drops them
    // before comparing.
    TempStore target;
    target.add({{"已有", "http://127.0.0.1/0", QString()}, {"已有二", "http://127.0.0.1/0", QString()}});
    // The encoding option does not send an exchange file to the text parser.
    const CliResult imported =
        runCli(inHome(target.dir.path(), {"import", out.filePath(written), "--encoding", "utf-8"}));
    QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
    // The count in the message must match the rows the filter exported, e.g. "导入 3 条" for --filter
    // all.
    QVERIFY2(imported.out.contains(QStringLiteral("导入 %1 条").arg(expected.size())), qPrintable(imported.out));
    QCOMPARE(names(target).mid(2), expected);
}

void TestCliExchange::textFileNamedLsxIsRefused()
{
    TempStore target;
    target.add({{"已有", "http://127.0.0.1/0", QString()}});
    QTemporaryDir dir;
    // The name has the exchange suffix but the bytes are a text list, so a refusal can only come
    // from reading the content.
    const QString path = dir.filePath("list.LSX");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("CCTV-1,http://127.0.0.1/1\r\n");
    file.close();
    const CliResult result = runCli(inHome(target.dir.path(), {"import", path}));
    // Besides exit code 1, stderr must name the file, and the store must still hold only its one
    // earlier row.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("list.LSX") && result.err.contains("不是数据库文件"), qPrintable(result.err));
    QCOMPARE(names(target), QStringList{"1:已有:"});
}

void TestCliExchange::jetFilesImportWithoutLibraryNoise()
{
    TempStore target;
    QTemporaryDir dir;
    const QString good = dir.filePath("旧版.LSX");
    // The fixture is copied so that the import works on a file of the test's own.
    QVERIFY(QFile::copy(SHUXIA_JET_FIXTURE, good));
    const CliResult imported = runCli(inHome(target.dir.path(), {"import", good}));
    QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
    QVERIFY2(imported.out.contains("导入 8 条"), qPrintable(imported.out));
    // Empty stderr shows that reading a good file prints nothing on the error stream.
    QVERIFY2(imported.err.isEmpty(), qPrintable(imported.err));

    // A damaged one: the one error line is ours, nothing of the reading library's own.
    const QString cut = dir.filePath("坏.LSX");
    QFile fixture(SHUXIA_JET_FIXTURE);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    // Keeps at most the first 24576 bytes and overwrites the 8192 bytes from offset 8192 with
    // 0xA5, so the file is both cut short and damaged inside.
    QByteArray bytes = fixture.read(4096 * 6);
    bytes.replace(4096 * 2, 4096 * 2, QByteArray(4096 * 2, '\xA5'));
    QFile file(cut);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const CliResult refused = runCli(inHome(target.dir.path(), {"import", cut}));
    QCOMPARE(refused.exitCode, 1);
    // Exactly one error line: the tool's own message, with nothing else on stderr.
    QCOMPARE(refused.errorLines().size(), 1);
    QVERIFY2(refused.err.contains("坏.LSX"), qPrintable(refused.err));
    // Still the 8 rows of the good import: the damaged file added none.
    QCOMPARE(target.count(), 8);
}

QTEST_GUILESS_MAIN(TestCliExchange)
#include "tst_cli_exchange.moc"
