// Catches an exchange import that stores anything from, crashes on, reads all of, or gives a
// message without the file's name or the reason for a file that is not a usable exchange file.
#include "exchange/exchange_export.h"
#include "exchange/exchange_import.h"
#include "exchange_fixtures.h"
#include "temp_store.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>

using namespace ExchangeFixtures;

namespace {

// Replaces the whole file with exactly these bytes. A failed QVERIFY or QCOMPARE returns only from
// this helper, so the test that calls it must check QTest::currentTestFailed afterwards.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Writes count records through the real exporter, so the result is a genuine exchange file with
// distinct names and URLs. chosenName is passed without the extension, and the export adds ".LSX".
// For example, ".../坏文件.LSX" chopped by 4 gives ".../坏文件", and the export writes back to the same
// path the caller holds.
void exportRows(const QString &chosenName, int count)
{
    ExchangeExportJob job;
    job.chosenName = chosenName;
    for (int i = 0; i < count; ++i)
        job.records.push_back(record(QStringLiteral("频道 %1").arg(i), QStringLiteral("http://127.0.0.1/%1").arg(i),
                                     QStringLiteral("2014年7月6日"), QStringLiteral("有效")));
    StatusLine status;
    QVERIFY(ExportExchangeFile(job, status).written);
}

// resize both shortens and lengthens the file. Lengthening pads with zero bytes, which is how the
// 1 GB rows get their size without the test writing any data.
void truncate(const QString &path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(size));
}

using Maker = std::function<void(const QString &path)>;

} // namespace

// Registering the std::function type lets QTest::addColumn<Maker> carry a lambda as row data.
Q_DECLARE_METATYPE(Maker)

class TestExchangeBadInput : public QObject
{
    Q_OBJECT
private slots:
    void refusedWithReasonAndNothingStored_data();
    void refusedWithReasonAndNothingStored();
    void lockedFileIsRefused();
    void fileInAReadOnlyFolderImportsAndStaysAsItWas();

private:
    // This one status line is shared by every data row. Each import overwrites its text, so the
    // check on its prefix sees only the current row's message.
    StatusLine m_status;
};

// Each row pairs a maker, which turns the prepared path into one kind of unusable file, with a
// fragment that the import's error text must contain.
void TestExchangeBadInput::refusedWithReasonAndNothingStored_data()
{
    QTest::addColumn<Maker>("make");
    QTest::addColumn<QString>("reason");

    QTest::newRow("text file named .LSX")
        << Maker([](const QString &p) { writeBytes(p, "CCTV-1,http://127.0.0.1/1\r\n"); }) << "不是数据库文件";
    QTest::newRow("empty file") << Maker([](const QString &p) { writeBytes(p, {}); }) << "文件是空的";
    QTest::newRow("random bytes") << Maker([](const QString &p) {
        QByteArray bytes(65536, Qt::Uninitialized);
        // The fixed seed makes the same bytes on every run, so a failure can be reproduced.
        QRandomGenerator generator(7);
        // 65536 / 4 = 16384 words of 32 bits, which fills every byte of the buffer.
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        writeBytes(p, bytes);
    }) << "不是数据库文件";
    QTest::newRow("truncated SQLite") << Maker([](const QString &p) {
        // 3000 rows make the database span many pages, so cutting the file to half its size keeps
        // a valid header but loses part of the data.
        exportRows(p.chopped(4), 3000);
        truncate(p, QFileInfo(p).size() / 2);
    }) << "损坏";
    QTest::newRow("truncated Jet") << Maker([](const QString &p) {
        // The file is removed first because QFile::copy does not write over an existing file.
        QFile::remove(p);
        QFile::copy(testData(QStringLiteral("fixture_plain.mdb")), p);
        // Owner read and write are set so that the copy can be resized below.
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
        truncate(p, 10000);
    }) << "不完整";
    QTest::newRow("Jet cut at a page boundary") << Maker([](const QString &p) {
        QFile::remove(p);
        QFile::copy(testData(QStringLiteral("fixture_plain.mdb")), p);
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
        // 4096 * 3 = 12288 bytes, so the cut falls exactly on a 4096-byte boundary rather than
        // inside a page.
        truncate(p, 4096 * 3);
    }) << "Jet";
    QTest::newRow("Jet signature and nothing after it")
        << Maker([](const QString &p) { writeBytes(p, QByteArray("\0\1\0\0Standard Jet DB", 19)); }) << "不完整";
    QTest::newRow("SQLite without the table")
        << Maker([](const QString &p) { execute(p, "CREATE TABLE 其他 (ID INTEGER PRIMARY KEY, 节目名称 TEXT)"); })
        << "没有数据表 电视直播源";
    QTest::newRow("SQLite with other columns") << Maker([](const QString &p) {
        execute(p, "CREATE TABLE 电视直播源 (a TEXT, b TEXT); INSERT INTO 电视直播源 VALUES (1, 2)");
    }) << "缺少列 节目名称、直播地址、添加时间、检测信息";
    // A view would run whatever query the file brings, an endless one included.
    QTest::newRow("SQLite with an endless view in place of the table") << Maker([](const QString &p) {
        // The recursive CTE has no stop condition. Because the expected reason is that the table
        // is missing, the import must refuse a view by that name without ever querying it.
        execute(p, "CREATE VIEW 电视直播源 AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                   "SELECT i AS ID, 'x' AS 节目名称, 'http://127.0.0.1/' || i AS 直播地址, '' AS 添加时间, "
                   "'' AS 检测信息 FROM n");
    }) << "没有数据表 电视直播源";
    // The file was created empty by the test body, and resizing pads it to 2^30 = 1073741824 zero
    // bytes. The import must refuse it without reading the whole file.
    QTest::newRow("1 GB of nothing") << Maker([](const QString &p) { truncate(p, qint64(1) << 30); })
                                     << "不是数据库文件";
    QTest::newRow("1 GB behind an SQLite header") << Maker([](const QString &p) {
        // The first 100 bytes of the template are the SQLite file header, so the file starts like
        // a real database and is then padded with zeros up to 1 GB.
        writeBytes(p, SourceStore::templateBytes().left(100));
        truncate(p, qint64(1) << 30);
    }) << "数据库";
    // The maker does nothing here, because the test body has already removed the file for this
    // tag.
    QTest::newRow("missing file") << Maker([](const QString &) {}) << "文件不存在";
}

void TestExchangeBadInput::refusedWithReasonAndNothingStored()
{
    QFETCH(Maker, make);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("坏文件.LSX"));
    QFile(path).open(QIODevice::WriteOnly); // created empty; the maker fills or removes it
    // The tag is compared as text, so renaming the "missing file" row would leave an empty file in
    // place of a missing one.
    if (QTest::currentDataTag() == QByteArray("missing file"))
        QFile::remove(path);
    make(path);
    // A failed check inside a maker returned only from the helper, so the test stops here rather
    // than importing a file it never finished preparing.
    if (QTest::currentTestFailed())
        return;
    // The hash taken before the import lets the test prove that the import did not write to the
    // file it was given.
    const QByteArray fileBefore = fileHash(path);

    TempStore target;
    target.add({{QStringLiteral("已有"), QStringLiteral("http://127.0.0.1/old"), QStringLiteral("有效")}});
    // The fingerprint of a store holding one row is compared after the import, to prove that
    // nothing was added and nothing already there was changed.
    const QString storeBefore = storeFingerprint(target.path);
    const ExchangeImportResult result = ImportExchangeFile(path, target.path, m_status);
    QVERIFY(!result.stored);
    QVERIFY(result.rows.empty());
    QVERIFY2(result.error.contains(QStringLiteral("坏文件.LSX")), qPrintable(result.error));
    QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    QCOMPARE(storeFingerprint(target.path), storeBefore);
    QCOMPARE(fileHash(path), fileBefore);
    QVERIFY(m_status.text().startsWith(QStringLiteral("小枢匣格式 节目源导入失败！")));
}

// A second SQLite connection holds an exclusive transaction with a pending insert, so the import
// cannot read the file. The import therefore has to run while that lock is held.
void TestExchangeBadInput::lockedFileIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("锁定.LSX"));
    exportRows(path.chopped(4), 3);
    sqlite3 *holder = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &holder), SQLITE_OK);
    // BEGIN EXCLUSIVE followed by a write keeps the lock until ROLLBACK. The inserted row never
    // becomes part of the file.
    QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE; INSERT INTO 电视直播源 (节目名称) VALUES ('x')", nullptr, nullptr,
                          nullptr),
             SQLITE_OK);
    TempStore target;
    const ExchangeImportResult result = ImportExchangeFile(path, target.path, m_status);
    // The lock is released before any check. A failing QVERIFY returns at once, and it would
    // otherwise leave the handle open and the temporary folder undeletable.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    QVERIFY(!result.stored);
    QVERIFY2(result.error.contains(QStringLiteral("锁定.LSX")) && result.error.contains(QStringLiteral("锁定")),
             qPrintable(result.error));
    // The new store gets no rows, so a refused import must not have stored anything.
    QCOMPARE(target.count(), 0);
}

// The folder is made read-only, so SQLite cannot create a journal or any other file beside the
// exchange file. The import must still succeed and leave the folder holding only that one file.
void TestExchangeBadInput::fileInAReadOnlyFolderImportsAndStaysAsItWas()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("只读"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/list.LSX");
    exportRows(path.chopped(4), 5);
    // Read and execute without write lets the file be listed and opened, but no new file can be
    // created in the folder.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    TempStore target;
    const ExchangeImportResult result = ImportExchangeFile(path, target.path, m_status);
    // Write permission is restored before the checks, so QTemporaryDir can delete the folder even
    // when a check fails and returns early.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(result.stored, qPrintable(result.error));
    QCOMPARE(target.count(), 5);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("list.LSX")});
}

QTEST_GUILESS_MAIN(TestExchangeBadInput)
#include "tst_exchange_bad_input.moc"
