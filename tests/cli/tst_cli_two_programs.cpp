// Catches two programs on one store losing or doubling rows of an import, a removal that takes
// rows of the other's import, an export that sees half an import, a wait for the other's write
// lock without bound or without its one line, and a give-up that leaves part of an import behind.
#include "cli_runner.h"
#include "store/store_lock.h"
#include "temp_store.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

constexpr int kImported = 40000;
const QString kImportedPrefix = QStringLiteral("http://127.0.0.1:9/imp/");

bool writeList(const QString &path, const QString &prefix, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QStringLiteral("导入%1,%2%1\r\n").arg(QString::number(i), prefix).toUtf8();
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

qint64 scalar(DbConnection &connection, const QString &sql, const QVariantList &values = {})
{
    auto result = connection.Execute(sql, values);
    if (!result || !result->MoveFirst())
        return -1;
    return result->GetFieldByIndex(0).toLongLong();
}

// Rows whose URL starts with prefix, and how many distinct URLs they have.
std::pair<qint64, qint64> rowsWithPrefix(DbConnection &connection, const QString &prefix)
{
    const QString like = prefix + u'%';
    return {scalar(connection, QStringLiteral("SELECT count(*) FROM 电视直播源 WHERE 直播地址 LIKE ?"), {like}),
            scalar(connection, QStringLiteral("SELECT count(DISTINCT 直播地址) FROM 电视直播源 WHERE 直播地址 LIKE ?"),
                   {like})};
}

int lineCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(file.readAll().count("\r\n"));
}

} // namespace

class TestCliTwoPrograms : public QObject
{
    Q_OBJECT
private slots:
    void importWhileOtherWorks_data();
    void importWhileOtherWorks();
    void lockWaitBoundedAndTold_data();
    void lockWaitBoundedAndTold();
    void twoStartsOnAnEmptyFolder();
};

void TestCliTwoPrograms::importWhileOtherWorks_data()
{
    QTest::addColumn<QStringList>("other");
    QTest::addColumn<qint64>("seedLeft");

    // The seed: 100 rows, every URL twice, every other row failed.
    QTest::newRow("dedupe by url") << QStringList{QStringLiteral("dedupe"), QStringLiteral("--by"),
                                                  QStringLiteral("url")}
                                   << qint64(50);
    QTest::newRow("purge failed") << QStringList{QStringLiteral("purge"), QStringLiteral("--status"),
                                                 QStringLiteral("failed")}
                                  << qint64(50);
    QTest::newRow("export all") << QStringList{QStringLiteral("export"), QStringLiteral("--filter"),
                                               QStringLiteral("all"), QStringLiteral("out")}
                                << qint64(100);
    QTest::newRow("second import") << QStringList{QStringLiteral("import"), QStringLiteral("second.txt")}
                                   << qint64(100);
}

// One program imports a long list; while it holds the write lock the other starts its command.
void TestCliTwoPrograms::importWhileOtherWorks()
{
    QFETCH(QStringList, other);
    QFETCH(qint64, seedLeft);

    TempStore store;
    const QString home = store.dir.path();
    QList<std::tuple<QString, QString, QString>> seed;
    for (int i = 0; i < 100; ++i)
        seed.append({QStringLiteral("种子%1").arg(i), QStringLiteral("http://127.0.0.1:9/seed/%1").arg(i / 2),
                     i % 2 ? QStringLiteral("失效") : QStringLiteral("有效")});
    store.add(seed);
    const QString listPath = store.dir.filePath(QStringLiteral("big.txt"));
    QVERIFY(writeList(listPath, kImportedPrefix, kImported));
    const QString secondPrefix = QStringLiteral("http://127.0.0.1:9/second/");
    QVERIFY(writeList(store.dir.filePath(QStringLiteral("second.txt")), secondPrefix, 1000));
    for (QString &argument : other) {
        if (argument.endsWith(QStringLiteral(".txt")) || argument == QStringLiteral("out"))
            argument = store.dir.filePath(argument);
    }

    QProcess importer;
    startCli(importer, inHome(home, {QStringLiteral("import"), listPath}));
    QElapsedTimer clock;
    clock.start();
    bool overlapped = false;
    while (!overlapped && importer.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        overlapped = lockedByOther(store.connection);
        if (!overlapped)
            QTest::qWait(2);
    }
    QVERIFY2(overlapped, "the import never held the write lock while this test looked");
    QProcess second;
    startCli(second, inHome(home, other));
    const CliResult imported = finishCli(importer);
    const CliResult done = finishCli(second);

    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.exitCode, 0);
    QCOMPARE(done.exitCode, 0);
    // A wait long enough to be felt is told in one line, and only then.
    const QStringList errors = done.errorLines();
    QVERIFY2(errors.isEmpty()
                 || (errors.size() == 1 && errors.first().contains(StoreLock::waitingText(StoreLock::kDefaultWaitMs))),
             qPrintable(done.err));

    QCOMPARE(rowsWithPrefix(store.connection, kImportedPrefix), std::make_pair(qint64(kImported), qint64(kImported)));
    QCOMPARE(rowsWithPrefix(store.connection, QStringLiteral("http://127.0.0.1:9/seed/")).first, seedLeft);
    if (other.first() == QStringLiteral("import"))
        QCOMPARE(rowsWithPrefix(store.connection, secondPrefix), std::make_pair(qint64(1000), qint64(1000)));
    if (other.first() == QStringLiteral("export")) {
        // A reader sees the store before or after the import, never half of it.
        const int lines = lineCount(store.dir.filePath(QStringLiteral("out.txt")));
        QVERIFY2(lines == 100 || lines == 100 + kImported, qPrintable(QString::number(lines)));
    }
}

void TestCliTwoPrograms::lockWaitBoundedAndTold_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("released"); // the holder lets go within the bound
    QTest::addColumn<qint64>("rowsAfter");

    const QStringList import{QStringLiteral("import"), QStringLiteral("list.txt")};
    const QStringList dedupe{QStringLiteral("dedupe"), QStringLiteral("--by"), QStringLiteral("name")};
    const QStringList clear{QStringLiteral("clear"), QStringLiteral("--yes")};
    // The store holds 4 rows, two of one name; the list holds 3.
    QTest::newRow("import gives up") << import << false << qint64(4);
    QTest::newRow("dedupe gives up") << dedupe << false << qint64(4);
    QTest::newRow("clear gives up") << clear << false << qint64(4);
    QTest::newRow("import waits") << import << true << qint64(7);
    QTest::newRow("dedupe waits") << dedupe << true << qint64(3);
}

// This process holds the write lock, as a long write of the window does; the command waits for it
// within --wait, tells of the wait in one line, and either finishes or gives up leaving the store
// as it was.
void TestCliTwoPrograms::lockWaitBoundedAndTold()
{
    QFETCH(QStringList, command);
    QFETCH(bool, released);
    QFETCH(qint64, rowsAfter);

    TempStore store;
    store.add({{QStringLiteral("甲"), QStringLiteral("http://127.0.0.1:9/a"), QString()},
               {QStringLiteral("甲"), QStringLiteral("http://127.0.0.1:9/b"), QString()},
               {QStringLiteral("乙"), QStringLiteral("http://127.0.0.1:9/c"), QString()},
               {QStringLiteral("丙"), QStringLiteral("http://127.0.0.1:9/d"), QString()}});
    QVERIFY(writeList(store.dir.filePath(QStringLiteral("list.txt")), QStringLiteral("http://127.0.0.1:9/list/"), 3));
    for (QString &argument : command) {
        if (argument.endsWith(QStringLiteral(".txt")))
            argument = store.dir.filePath(argument);
    }
    const int waitSeconds = released ? 30 : 2;
    QVERIFY(store.connection.Execute(QStringLiteral("BEGIN IMMEDIATE")));
    QProcess process;
    startCli(process,
             inHome(store.dir.path(), QStringList{QStringLiteral("--wait"), QString::number(waitSeconds)} + command));
    if (released) {
        // Held past the moment a wait is told, then let go.
        QTest::qWait(StoreLock::kAnnounceAfterMs + 1500);
        QVERIFY(process.state() != QProcess::NotRunning);
        QVERIFY(store.connection.Execute(QStringLiteral("COMMIT")));
    }
    const CliResult result = finishCli(process, (waitSeconds + 20) * 1000);
    if (!released)
        QVERIFY(store.connection.Execute(QStringLiteral("COMMIT")));

    QVERIFY(result.finished);
    const QStringList errors = result.errorLines();
    QVERIFY2(!errors.isEmpty(), qPrintable(result.err));
    QCOMPARE(errors.first(), QStringLiteral("shuxia-cli: ") + StoreLock::waitingText(waitSeconds * 1000));
    if (released) {
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(errors.size(), 1);
    } else {
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors.last().contains(StoreLock::gaveUpText(waitSeconds * 1000)), qPrintable(errors.last()));
    }
    QCOMPARE(scalar(store.connection, QStringLiteral("SELECT count(*) FROM 电视直播源")), rowsAfter);
}

// Two programs started at once on a folder without a store both make it: neither opens it half
// written. The race is narrow, so the start is repeated.
void TestCliTwoPrograms::twoStartsOnAnEmptyFolder()
{
    QTemporaryDir dir;
    for (int round = 0; round < 25; ++round) {
        const QString home = dir.filePath(QString::number(round));
        QVERIFY(QDir().mkpath(home));
        QProcess first, second;
        startCli(first, inHome(home, {QStringLiteral("list")}));
        startCli(second, inHome(home, {QStringLiteral("list")}));
        for (QProcess *process : {&first, &second}) {
            const CliResult result = finishCli(*process);
            QVERIFY2(result.exitCode == 0 && result.err.isEmpty(),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(result.err)));
        }
        QCOMPARE(QDir(home).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
    }
}

QTEST_GUILESS_MAIN(TestCliTwoPrograms)
#include "tst_cli_two_programs.moc"
