// Catches a tool that, in a hostile place (a read-only folder or store, a folder where the store
// should be, a full disk, a pz.ini of junk or with a huge line, a path with blanks and Chinese,
// a crowded folder), fails without saying why in one line, changes what it should leave, or
// loses stored rows.
#include "cli_runner.h"
#include "hostile_places.h"
#include "temp_store.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A store holding one checked row, closed again.
bool seedStore(const QString &storePath)
{
    DbConnection connection;
    return SourceStore::openStore(connection, storePath).isEmpty()
           && connection.Execute(QStringLiteral("INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) "
                                                "VALUES ('旧台', 'http://127.0.0.1/old', '2014年7月6日', '有效')"));
}

bool holdsOnlyTheSeed(const QString &storePath)
{
    const std::vector<SourceRow> rows = storedRowsAt(storePath);
    return rows.size() == 1 && rows[0].record.name == QStringLiteral("旧台")
           && rows[0].record.status == QStringLiteral("有效");
}

QString writeList(const QString &path, int lines)
{
    QByteArray list;
    for (int i = 0; i < lines; ++i)
        list += QStringLiteral("新台%1,http://127.0.0.1:9/%1\r\n").arg(i).toUtf8();
    return writeBytes(path, list) ? path : QString();
}

} // namespace

class TestCliEnvironment : public QObject
{
    Q_OBJECT
private slots:
    void unwritablePlaces_data();
    void unwritablePlaces();
    void fullDiskUnderTheStore_data();
    void fullDiskUnderTheStore();
    void exportToAFullDisk();
    void settingsFileOfJunk_data();
    void settingsFileOfJunk();
    void homeWithBlanksAndChinese();
    void crowdedProgramFolder();
};

void TestCliEnvironment::unwritablePlaces_data()
{
    QTest::addColumn<QString>("place"); // "folder" or "store": what is read-only; "" for none
    QTest::addColumn<bool>("seeded");   // a store with one row is there
    QTest::addColumn<bool>("storeIsFolder");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // a part of the one error line; empty for none
    const QString folderLocked = QStringLiteral("不可写入（节目源数据库需要在同一文件夹中写入日志文件）");
    QTest::newRow("read-only folder: list")
        << QString("folder") << true << false << QString("list") << 1 << folderLocked;
    QTest::newRow("read-only folder: import")
        << QString("folder") << true << false << QString("import") << 1 << folderLocked;
    QTest::newRow("read-only folder without a store") << QString("folder") << false << false << QString("list") << 1
                                                      << QStringLiteral("不可写入，无法创建节目源数据库");
    QTest::newRow("read-only store: list reads it")
        << QString("store") << true << false << QString("list") << 0 << QString();
    QTest::newRow("read-only store: import") << QString("store") << true << false << QString("import") << 1
                                             << QStringLiteral("节目源数据库是只读的，无法写入");
    QTest::newRow("a folder in the store's place") << QString("") << false << true << QString("list") << 1
                                                   << QStringLiteral("这是一个文件夹，不是节目源数据库文件");
}

// Each place that cannot be written gives one line naming the cause, and the rows stored there
// stay; what can be read is still read.
void TestCliEnvironment::unwritablePlaces()
{
    QFETCH(QString, place);
    QFETCH(bool, seeded);
    QFETCH(bool, storeIsFolder);
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QTemporaryDir outside;
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString store = home + QStringLiteral("/节目源.mdb");
    QVERIFY(QDir().mkpath(storeIsFolder ? store : home));
    if (seeded)
        QVERIFY(seedStore(store));
    const QString list = writeList(outside.filePath(QStringLiteral("list.txt")), 3);
    QStringList arguments{command};
    if (command == QStringLiteral("import"))
        arguments << list;

    CliResult result;
    {
        std::unique_ptr<ReadOnlyPlace> locked;
        if (!place.isEmpty()) {
            locked = std::make_unique<ReadOnlyPlace>(place == QStringLiteral("folder") ? home : store);
            if (!locked->readOnly())
                QSKIP("this machine allows no read-only mount, and permission bits do not stop root");
        }
        result = runCli(inHome(home, arguments));
    }
    QCOMPARE(result.exitCode, exitCode);
    if (error.isEmpty()) {
        QCOMPARE(result.err, QString());
        QVERIFY2(result.out.contains(QStringLiteral("旧台")), qPrintable(result.out));
    } else {
        QCOMPARE(result.errorLines().size(), 1);
        QVERIFY2(result.err.contains(error), qPrintable(result.err));
    }
    if (seeded)
        QVERIFY(holdsOnlyTheSeed(store));
    else
        QVERIFY(QFileInfo::exists(store) == storeIsFolder && QFileInfo(store).isDir() == storeIsFolder);
}

void TestCliEnvironment::fullDiskUnderTheStore_data()
{
    QTest::addColumn<int>("freeKilobytes"); // left when the command starts
    QTest::newRow("no room at all") << 0;
    QTest::newRow("room runs out during the import") << 160;
}

// An import that meets a full disk says so and stores none of its rows; once room is made the
// store opens with every row it held.
void TestCliEnvironment::fullDiskUnderTheStore()
{
    QFETCH(int, freeKilobytes);
    QTemporaryDir outside;
    QTemporaryDir dir;
    SmallDisk disk(dir.path(), 4096);
    if (!disk.mounted())
        QSKIP("this machine allows no small file system to be mounted");
    const QString store = dir.filePath(QStringLiteral("节目源.mdb"));
    QVERIFY(seedStore(store));
    const QString list = writeList(outside.filePath(QStringLiteral("list.txt")), 20000);
    QVERIFY(disk.fill(freeKilobytes));

    const CliResult result = runCli(inHome(dir.path(), {QStringLiteral("import"), list}));
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.errorLines().size(), 1);
    QVERIFY2(result.err.contains(QStringLiteral("磁盘空间已满")), qPrintable(result.err));

    QVERIFY(disk.empty());
    QVERIFY(holdsOnlyTheSeed(store));
    const CliResult again = runCli(inHome(dir.path(), {QStringLiteral("import"), list}));
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(storedRowsAt(store).size(), size_t(20001));
}

// An export over an old file on a full disk fails in one line and leaves the old file whole.
void TestCliEnvironment::exportToAFullDisk()
{
    TempStore store;
    store.add({{QStringLiteral("台"), QStringLiteral("http://127.0.0.1/1"), QStringLiteral("有效")}});
    QVERIFY(store.connection.Execute(
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) "
                       "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) "
                       "SELECT '台' || x, 'http://127.0.0.1:9/' || x, '2014年7月6日', '有效' FROM n")));
    store.connection.Close();
    QTemporaryDir target;
    SmallDisk disk(target.path(), 256);
    if (!disk.mounted())
        QSKIP("this machine allows no small file system to be mounted");
    const QString path = target.filePath(QStringLiteral("有效.txt"));
    const QByteArray old("\xEF\xBB\xBF旧台,http://127.0.0.1/old\r\n");
    QVERIFY(writeBytes(path, old));
    QVERIFY(disk.fill(64));

    const CliResult result = runCli(inHome(store.dir.path(), {QStringLiteral("export"), path}));
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.errorLines().size(), 1);
    QVERIFY2(result.err.contains(QStringLiteral("无法写入 ") + path), qPrintable(result.err));
    QCOMPARE(fileBytes(path), old);
    QCOMPARE(QDir(target.path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("filler"), QStringLiteral("有效.txt")}));
}

void TestCliEnvironment::settingsFileOfJunk_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("separator"); // the export's separator that the file gives
    QByteArray junk(64 * 1024, Qt::Uninitialized);
    QRandomGenerator random(14);
    for (char &byte : junk)
        byte = char(random.bounded(256));
    QTest::newRow("binary bytes") << junk << QStringLiteral(",");
    const QByteArray longLine(10 * 1024 * 1024, 'x');
    QTest::newRow("a 10 MB line before the settings")
        << QByteArray("[检测设置]\r\n备注=" + longLine + "\r\n[导出设置]\r\n分割符=|\r\n") << QStringLiteral("|");
    QTest::newRow("a 10 MB value of a number")
        << QByteArray("[检测设置]\r\n检测等待=" + QByteArray(10 * 1024 * 1024, '9') + "\r\n[导出设置]\r\n分割符=|\r\n")
        << QStringLiteral("|");
    QTest::newRow("a 10 MB last line without an end")
        << QByteArray("[导出设置]\r\n分割符=|\r\n" + longLine) << QStringLiteral("|");
}

// A pz.ini of junk or with a huge line neither stops the tool nor hides the settings it does
// hold, and is never rewritten.
void TestCliEnvironment::settingsFileOfJunk()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, separator);
    TempStore store;
    store.add({{QStringLiteral("台"), QStringLiteral("http://127.0.0.1/1"), QStringLiteral("有效")}});
    store.connection.Close();
    const QString iniPath = store.dir.filePath(QStringLiteral("pz.ini"));
    QVERIFY(writeBytes(iniPath, ini));
    const QString list = writeList(store.dir.filePath(QStringLiteral("list.txt")), 2);

    const CliResult imported = runCli(inHome(store.dir.path(), {QStringLiteral("import"), list}));
    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.exitCode, 0);
    const CliResult exported =
        runCli(inHome(store.dir.path(), {QStringLiteral("export"), store.dir.filePath(QStringLiteral("出"))}));
    QCOMPARE(exported.err, QString());
    QCOMPARE(exported.exitCode, 0);
    QCOMPARE(fileBytes(store.dir.filePath(QStringLiteral("出.txt"))),
             (QStringLiteral("\uFEFF台%1http://127.0.0.1/1\r\n").arg(separator).toUtf8()));
    QCOMPARE(storedRowsAt(store.path).size(), size_t(3));
    QVERIFY(fileBytes(iniPath) == ini);
}

// A program folder and list whose paths hold blanks and Chinese work like any other.
void TestCliEnvironment::homeWithBlanksAndChinese()
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("我的 节目源/直播 源 目录"));
    QVERIFY(QDir().mkpath(home));
    const QString list = writeList(home + QStringLiteral("/新 列表.txt"), 2);
    const CliResult imported = runCli(inHome(home, {QStringLiteral("import"), list}));
    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.out, QStringLiteral("%1: 导入 2 条\n共导入: 2 条\n").arg(list));
    QCOMPARE(storedRowsAt(home + QStringLiteral("/节目源.mdb")).size(), size_t(2));
    const CliResult exported = runCli(inHome(home, {QStringLiteral("export"), QStringLiteral("--filter"),
                                                    QStringLiteral("all"), home + QStringLiteral("/导出 全部")}));
    QCOMPARE(exported.exitCode, 0);
    QVERIFY(fileBytes(home + QStringLiteral("/导出 全部.txt")).endsWith("新台1,http://127.0.0.1:9/1\r\n"));
}

// A program folder crowded with 100,000 other files is no obstacle.
void TestCliEnvironment::crowdedProgramFolder()
{
    QTemporaryDir dir;
    for (int i = 0; i < 100000; ++i) {
        const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("杂项%1.tmp").arg(i)));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    const QString list = writeList(dir.filePath(QStringLiteral("list.txt")), 3);
    const CliResult imported = runCli(inHome(dir.path(), {QStringLiteral("import"), list}));
    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.exitCode, 0);
    const CliResult listed = runCli(inHome(dir.path(), {QStringLiteral("list")}));
    QCOMPARE(listed.exitCode, 0);
    QVERIFY2(listed.out.contains(QStringLiteral("新台2")), qPrintable(listed.out));
}

QTEST_GUILESS_MAIN(TestCliEnvironment)
#include "tst_cli_environment.moc"
