// Catches store wrappers that lose rows, swallow errors, paste values into SQL or replace a
// damaged store file, or an older store that loses rows (or stays behind) on its schema step.
#include "store/db_connection.h"
#include "store/db_recordset.h"
#include "store/source_store.h"
#include "temp_store.h"

#include <QFile>
#include <QtTest>

#include <sqlite3.h>

#include <thread>

class TestDbConnection : public QObject
{
    Q_OBJECT
private slots:
    void openMissingFileFailsWithText();
    void unsupportedEnginesFailAndChangeNothing();
    void executeBindsValuesLiterally();
    void executeReportsFailureAsEmptyResult();
    void openOfDeleteRunsItAndReturnsFalse();
    void addNewRunIsOneTransactionAndStoresPending();
    void failedAddNewNeverEditsTheCurrentRecord();
    void fieldAccessErrorsHaveTheirTexts_data();
    void fieldAccessErrorsHaveTheirTexts();
    void nullFieldReadsAsEmptyText();
    void cursorWalksBothWays();
    void findAndFilter();
    void editCurrentRecordWritesBack();
    void twoThreadsWritingKeepEveryRow();
    void missingStoreIsCreatedFromTemplate();
    void olderStoreTakesTheSchemaStep_data();
    void olderStoreTakesTheSchemaStep();
    void damagedStoreIsLeftInPlace_data();
    void damagedStoreIsLeftInPlace();
    void idsAreNeverReused();
    void readRowsKeepTheirOwnTexts();
};

void TestDbConnection::openMissingFileFailsWithText()
{
    QTemporaryDir dir;
    DbConnection connection;
    // Opening a missing file fails rather than creating one, and it leaves an error text.
    QVERIFY(!connection.OpenJet(dir.path() + QStringLiteral("/none.mdb")));
    QVERIFY(!connection.LastError().isEmpty());
    QVERIFY(!connection.IsOpen());
    QVERIFY(!connection.Close()); // closing what is not open fails quietly
}

void TestDbConnection::unsupportedEnginesFailAndChangeNothing()
{
    TempStore store;
    DbConnection other;
    // An empty server name is passed. The error text names the SQLOLEDB provider here and Ace
    // below, and neither attempt leaves the connection open.
    QVERIFY(!other.OpenSqlServer(QString(), QStringLiteral("db"), QStringLiteral("sa"), QStringLiteral("pw")));
    QVERIFY(other.LastError().contains(QStringLiteral("SQLOLEDB")));
    QVERIFY(!other.OpenAce(store.path));
    QVERIFY(other.LastError().contains(QStringLiteral("Ace")));
    QVERIFY(!other.IsOpen());

    DbRecordset set;
    QVERIFY(set.Open(SourceStore::kTable, store.connection, false));
    const QString adtg = store.dir.path() + QStringLiteral("/x.adtg");
    // Saving as ADTG fails with an error text and must not create the file.
    QVERIFY(!set.SaveAsAdtg(adtg));
    QVERIFY(!set.lastErrorText.isEmpty());
    QVERIFY(!QFile::exists(adtg));
}

void TestDbConnection::executeBindsValuesLiterally()
{
    TempStore store;
    // Pasted into SQL, this text would end the statement and delete every row; bound through "?",
    // it must be stored as text.
    const QString evil = QStringLiteral("x'); DELETE FROM 电视直播源; --");
    store.add({{QStringLiteral("A"), QStringLiteral("http://h/1"), QString()}});
    // Starts at -1, so the check fails if Execute never writes the count.
    qint64 affected = -1;
    auto result = store.connection.Execute(QStringLiteral("INSERT INTO 电视直播源 (节目名称, 直播地址) VALUES (?, ?)"),
                                           {evil, QStringLiteral("u")}, &affected);
    QVERIFY(result);
    QCOMPARE(affected, 1);
    // One row from add plus the inserted one; the DELETE inside the text did not run.
    QCOMPARE(store.count(), 2);
    auto read = store.connection.Execute(QStringLiteral("SELECT 节目名称 FROM 电视直播源 WHERE 直播地址 = ?"),
                                         {QStringLiteral("u")});
    QVERIFY(read->MoveFirst());
    QCOMPARE(read->GetFieldByName(QStringLiteral("节目名称")).toString(), evil);
}

void TestDbConnection::executeReportsFailureAsEmptyResult()
{
    TempStore store;
    // A failed statement returns an empty result, and LastError names the missing table.
    QVERIFY(!store.connection.Execute(QStringLiteral("SELECT * FROM no_such_table")));
    QVERIFY(store.connection.LastError().contains(QStringLiteral("no_such_table")));
    QVERIFY(!store.connection.Execute(QStringLiteral("SELECT ?"), {})); // a missing value is an error
    QVERIFY(store.connection.Execute(QStringLiteral("SELECT 1")));
    // A successful statement clears the error text left by the earlier failure.
    QVERIFY(store.connection.LastError().isEmpty());
}

void TestDbConnection::openOfDeleteRunsItAndReturnsFalse()
{
    TempStore store;
    store.add({{QStringLiteral("A"), QStringLiteral("u1"), QStringLiteral("失效")},
               {QStringLiteral("B"), QStringLiteral("u2"), QStringLiteral("有效")}});
    DbRecordset set;
    // The true flag passes a statement rather than a table name. A DELETE runs but yields no row
    // set, so Open returns false, Update has nothing to store, and only the '有效' row remains.
    QVERIFY(!set.Open(QStringLiteral("DELETE FROM 电视直播源 WHERE 检测信息 = '失效'"), store.connection, true));
    QVERIFY(!set.Update());
    set.Close();
    QCOMPARE(store.count(), 1);
}

void TestDbConnection::addNewRunIsOneTransactionAndStoresPending()
{
    TempStore store;
    DbRecordset set;
    QVERIFY(set.Open(SourceStore::kTable, store.connection, false));
    // Three AddNew calls in a row. Each call stores the row pending from the one before, and
    // Update stores the last.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(set.AddNew());
        QVERIFY(set.SetFieldByName(QStringLiteral("节目名称"), QStringLiteral("N%1").arg(i)));
        QVERIFY(set.SetFieldByName(QStringLiteral("直播地址"), QStringLiteral("http://h/%1").arg(i)));
    }
    // Until Update the rows are inside a transaction: another connection does not see them yet.
    DbConnection reader;
    QVERIFY(reader.OpenJet(store.path));
    auto seen = reader.Execute(QStringLiteral("SELECT count(*) FROM 电视直播源"));
    QVERIFY(seen->MoveFirst());
    // Before Update the run's transaction is not committed, so a second connection counts 0 rows.
    QCOMPARE(seen->GetFieldByIndex(0).toInt(), 0);
    QVERIFY(set.Update());
    set.Close();
    QCOMPARE(store.count(), 3);
}

void TestDbConnection::failedAddNewNeverEditsTheCurrentRecord()
{
    TempStore store;
    store.add({{QStringLiteral("first"), QStringLiteral("u1"), QString()}});
    // A trigger refuses new rows: the pending one fails when the next AddNew stores it.
    QVERIFY(store.connection.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON 电视直播源 WHEN "
                                                    "NEW.直播地址 = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    DbRecordset set;
    QVERIFY(set.Open(SourceStore::kTable, store.connection, false));
    QVERIFY(set.MoveFirst());
    QVERIFY(set.AddNew());
    QVERIFY(set.SetFieldByName(QStringLiteral("直播地址"), QStringLiteral("bad")));
    // The second AddNew tries to store the pending 'bad' row; the trigger aborts it and AddNew
    // returns false.
    QVERIFY(!set.AddNew());
    // After the failed AddNew no edit is open, so this write must fail rather than land on the
    // current record 'first'.
    QVERIFY(!set.SetFieldByName(QStringLiteral("节目名称"), QStringLiteral("overwritten?")));
    set.Close();
    auto read = store.connection.Execute(QStringLiteral("SELECT 节目名称 FROM 电视直播源"));
    QVERIFY(read->MoveFirst());
    // The only row is still 'first', unchanged, and no row was added.
    QCOMPARE(read->GetFieldByIndex(0).toString(), QStringLiteral("first"));
    QCOMPARE(store.count(), 1);
}

void TestDbConnection::fieldAccessErrorsHaveTheirTexts_data()
{
    // operation names the call to make; error is the exact lastErrorText it must leave.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("error");
    QTest::newRow("set empty name") << "setEmpty" << QStringLiteral("字段名为空");
    QTest::newRow("get empty name") << "getEmpty" << QStringLiteral("字段名为空");
    QTest::newRow("unknown field") << "getUnknown" << QStringLiteral("找不到字段");
    QTest::newRow("closed set") << "getClosed" << QStringLiteral("找不到记录");
    QTest::newRow("negative index") << "getNegative" << QStringLiteral("记录序号小于零");
    QTest::newRow("sorted without sort") << "sortedEmpty" << QStringLiteral("表名或者排序条件为空");
    QTest::newRow("filtered without filter") << "filteredEmpty" << QStringLiteral("表名或者过滤条件为空");
    // Delete takes options 1 to 4 and Move takes start values 0 to 2, so 5 and 3 are just outside
    // those ranges.
    QTest::newRow("delete option 5") << "delete5" << QStringLiteral("删除选项值不在1-4之间");
    QTest::newRow("move start 3") << "move3" << QStringLiteral("移动方式值不在0-2之间");
    QTest::newRow("page size -1") << "pageNegative" << QStringLiteral("每页的记录数小于0");
    QTest::newRow("field name -1") << "nameNegative" << QStringLiteral("字段序号小于0");
    QTest::newRow("field info without field") << "infoNone" << QStringLiteral("字段序号和字段名都为空");
}

void TestDbConnection::fieldAccessErrorsHaveTheirTexts()
{
    QFETCH(QString, operation);
    QFETCH(QString, error);
    TempStore store;
    store.add({{QStringLiteral("A"), QStringLiteral("u"), QString()}});
    DbRecordset set;
    // Every case except getClosed opens the table; getClosed uses a set that was never opened.
    if (operation != u"getClosed")
        QVERIFY(set.Open(SourceStore::kTable, store.connection, false));
    // ok starts true, so an operation name that matches no branch fails the check.
    bool ok = true;
    if (operation == u"setEmpty")
        ok = set.SetFieldByName(QString(), 1);
    else if (operation == u"getEmpty")
        ok = set.GetFieldByName(QString()).isValid();
    else if (operation == u"getUnknown" || operation == u"getClosed")
        ok = set.GetFieldByName(QStringLiteral("nope")).isValid();
    else if (operation == u"getNegative")
        ok = set.GetFieldByIndex(-1).isValid();
    else if (operation == u"sortedEmpty")
        ok = set.OpenSorted(SourceStore::kTable, QString(), store.connection);
    else if (operation == u"filteredEmpty")
        ok = set.OpenFiltered(QString(), QStringLiteral("ID > 0"), store.connection);
    else if (operation == u"delete5")
        ok = set.Delete(5);
    else if (operation == u"move3")
        ok = set.Move(1, 3);
    else if (operation == u"pageNegative")
        ok = set.SetPageSize(-1);
    else if (operation == u"nameNegative")
        ok = !set.GetFieldName(-1).isEmpty();
    else if (operation == u"infoNone")
        ok = set.GetFieldType({}) != 0;
    QVERIFY(!ok);
    QCOMPARE(set.lastErrorText, error);
    // None of these errors may change the stored row.
    QCOMPARE(store.count(), 1);
}

void TestDbConnection::nullFieldReadsAsEmptyText()
{
    TempStore store;
    store.add({{QStringLiteral("A"), QStringLiteral("u"), QString()}});
    DbRecordset set;
    // Opened by statement, so the field queries below work on a result set, not the bare table.
    QVERIFY(set.Open(QStringLiteral("select * from 电视直播源 order by ID desc"), store.connection, true));
    QCOMPARE(set.GetRecordCount(), 1);
    QVERIFY(set.MoveLast());
    const QVariant status = set.GetFieldByName(QStringLiteral("检测信息"));
    // The stored NULL reads as a null QVariant, which converts to an empty string.
    QVERIFY(status.isNull());
    QCOMPARE(status.toString(), QString());
    // The field is named with no index; std::nullopt leaves the index out.
    QVERIFY(set.IsFieldEmpty({std::nullopt, QStringLiteral("检测信息")}));
    QCOMPARE(set.GetFieldType({std::nullopt, QStringLiteral("节目名称")}), 203);
    // 255 matches the VARCHAR(255) of 检测信息 in the store's schema.
    QCOMPARE(set.GetFieldDefinedSize({std::nullopt, QStringLiteral("检测信息")}), 255);
}

void TestDbConnection::cursorWalksBothWays()
{
    TempStore store;
    const auto ids = store.add({{QStringLiteral("A"), QStringLiteral("u1"), QString()},
                                {QStringLiteral("B"), QStringLiteral("u2"), QString()},
                                {QStringLiteral("C"), QStringLiteral("u3"), QString()}});
    DbRecordset set;
    // With ID descending the order is C, B, A, so MoveLast lands on A and stepping back yields A,
    // B, C.
    QVERIFY(set.Open(QStringLiteral("select * from 电视直播源 order by ID desc"), store.connection, true));
    QVERIFY(set.MoveLast());
    QStringList names;
    // MovePrevious from the first record still succeeds and sets BOF, which ends the loop; one
    // more step fails.
    while (!set.IsBOF()) {
        names << set.GetFieldByName(QStringLiteral("节目名称")).toString();
        QVERIFY(set.MovePrevious());
    }
    QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QVERIFY(!set.MovePrevious()); // already before the first
    // Lands on B, the middle record, whose ID is ids[1].
    QVERIFY(set.Move(1, 1));
    QCOMPARE(set.GetFieldByName(QStringLiteral("ID")).toLongLong(), ids[1]);
    QVERIFY(set.SetPageSize(2));
    // Three records at two per page make 2 pages, the last one partly filled.
    QCOMPARE(set.GetPageCount(), 2);
}

void TestDbConnection::findAndFilter()
{
    TempStore store;
    store.add({{QStringLiteral("CCTV-1"), QStringLiteral("u1"), QStringLiteral("失效")},
               {QStringLiteral("湖南卫视"), QStringLiteral("u2"), QStringLiteral("有效 120MS")},
               {QStringLiteral("CCTV-2"), QStringLiteral("u3"), QStringLiteral("失效")}});
    DbRecordset set;
    QVERIFY(set.Open(SourceStore::kTable, store.connection, false));
    // Find goes to the first match, u1, and FindNext to the next, u3. The third call below
    // succeeds but leaves the cursor at EOF.
    QVERIFY(set.Find(QStringLiteral("检测信息 = '失效'")));
    QCOMPARE(set.GetFieldByName(QStringLiteral("直播地址")).toString(), QStringLiteral("u1"));
    QVERIFY(set.FindNext());
    QCOMPARE(set.GetFieldByName(QStringLiteral("直播地址")).toString(), QStringLiteral("u3"));
    QVERIFY(set.FindNext()); // nothing more: the cursor ends after the last record
    QVERIFY(set.IsEOF());
    // * works as the wildcard, matching CCTV-1 and CCTV-2. A filter that does not parse returns
    // false.
    QVERIFY(set.SetFilter(QStringLiteral("节目名称 LIKE 'CCTV*'")));
    QCOMPARE(set.GetRecordCount(), 2);
    QVERIFY(!set.SetFilter(QStringLiteral("garbage here")));
}

void TestDbConnection::editCurrentRecordWritesBack()
{
    TempStore store;
    store.add({{QStringLiteral("A"), QStringLiteral("u1"), QString()}});
    {
        DbRecordset set;
        QVERIFY(set.Open(SourceStore::kTable, store.connection, false));
        // Writing a field of the current record without AddNew puts the set into edit mode 1, and
        // Update writes the change back. The inner scope ends the set before the read.
        QVERIFY(set.SetFieldByName(QStringLiteral("检测信息"), QStringLiteral("超时")));
        QCOMPARE(set.GetEditMode(), 1);
        QVERIFY(set.Update());
    }
    auto read = store.connection.Execute(QStringLiteral("SELECT 检测信息 FROM 电视直播源"));
    QVERIFY(read->MoveFirst());
    QCOMPARE(read->GetFieldByIndex(0).toString(), QStringLiteral("超时"));
}

void TestDbConnection::twoThreadsWritingKeepEveryRow()
{
    TempStore store;
    const auto ids = store.add({{QStringLiteral("A"), QStringLiteral("u"), QString()}});
    // One long AddNew run of 2000 rows stays open while the other thread writes 50 status updates
    // through its own connection.
    constexpr int kRows = 2000;
    // An import holds a long AddNew run while another thread writes check results.
    std::thread importer([&] {
        DbConnection own;
        QVERIFY(own.OpenJet(store.path));
        DbRecordset set;
        QVERIFY(set.Open(SourceStore::kTable, own, false));
        for (int i = 0; i < kRows; ++i) {
            set.AddNew();
            set.SetFieldByName(QStringLiteral("直播地址"), QStringLiteral("http://h/%1").arg(i));
        }
        QVERIFY(set.Update());
    });
    std::thread checker([&] {
        DbConnection own;
        QVERIFY(own.OpenJet(store.path));
        for (int i = 0; i < 50; ++i)
            QVERIFY(SourceStore::updateStatus(own, ids[0], QStringLiteral("u"), QStringLiteral("有效 %1MS").arg(i)));
    });
    importer.join();
    checker.join();
    // Every imported row plus the original one.
    QCOMPARE(store.count(), kRows + 1);
    auto read = store.connection.Execute(QStringLiteral("SELECT 检测信息 FROM 电视直播源 WHERE ID = ?"), {ids[0]});
    QVERIFY(read->MoveFirst());
    // The updates run in order, so the last one, with i = 49, is what remains.
    QCOMPARE(read->GetFieldByIndex(0).toString(), QStringLiteral("有效 49MS"));
}

void TestDbConnection::missingStoreIsCreatedFromTemplate()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/节目源.mdb");
    DbConnection connection;
    // An empty string means success. The missing file is created with an empty table and the
    // current schema version.
    QCOMPARE(SourceStore::openStore(connection, path), QString());
    std::vector<SourceRow> rows;
    QVERIFY(SourceStore::readAll(connection, rows));
    QVERIFY(rows.empty());
    auto version = connection.Execute(QStringLiteral("PRAGMA user_version"));
    QVERIFY(version->MoveFirst());
    QCOMPARE(version->GetFieldByIndex(0).toInt(), SourceStore::kSchemaVersion);
}

void TestDbConnection::olderStoreTakesTheSchemaStep_data()
{
    QTest::addColumn<QString>("extraColumns");
    // Only the five original columns.
    QTest::newRow("first schema") << QString();
    // A step interrupted by a crash of an older build cannot happen (one transaction), but a
    // store edited by hand may carry one of the columns already.
    QTest::newRow("one column already there") << QStringLiteral(", \"分组\" LONGTEXT");
}

void TestDbConnection::olderStoreTakesTheSchemaStep()
{
    QFETCH(QString, extraColumns);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/节目源.mdb");
    sqlite3 *raw = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    // Builds a version-1 store: A takes ID 1 and is deleted, B has ID 2 and C has ID 3, so the
    // AUTOINCREMENT counter stands at 3 while ID 1 is free.
    const QByteArray schema =
        QStringLiteral("CREATE TABLE \"电视直播源\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"节目名称\" "
                       "LONGTEXT, \"直播地址\" LONGTEXT, \"添加时间\" VARCHAR(255), \"检测信息\" VARCHAR(255)%1);"
                       "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) VALUES "
                       "('A', 'http://a/1', '2014年7月6日', '有效'), ('B', 'http://b/2', NULL, NULL);"
                       "DELETE FROM 电视直播源 WHERE 节目名称 = 'A';"
                       "INSERT INTO 电视直播源 (节目名称, 直播地址) VALUES ('C', 'http://c/3');"
                       "PRAGMA user_version = 1;")
            .arg(extraColumns)
            .toUtf8();
    QCOMPARE(sqlite3_exec(raw, schema.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    // The second opening finds the step already taken and must keep the row D inserted during the
    // first.
    for (int opening = 0; opening < 2; ++opening) {
        DbConnection connection;
        QCOMPARE(SourceStore::openStore(connection, path), QString());
        auto version = connection.Execute(QStringLiteral("PRAGMA user_version"));
        QVERIFY(version && version->MoveFirst());
        QCOMPARE(version->GetFieldByIndex(0).toInt(), SourceStore::kSchemaVersion);
        std::vector<SourceRow> rows;
        QVERIFY(SourceStore::readAll(connection, rows));
        // 2 rows on the first opening and 3 on the second, because D from the first pass remains.
        QCOMPARE(rows.size(), size_t(2 + opening));
        QCOMPARE(rows[0].record.id, 2);
        QCOMPARE(rows[0].record.name, QStringLiteral("B"));
        QCOMPARE(rows[0].record.url, QStringLiteral("http://b/2"));
        QCOMPARE(rows[1].record.id, 3);
        QCOMPARE(rows[1].record.url, QStringLiteral("http://c/3"));
        // Columns added by the step read as empty for rows that predate it.
        QVERIFY(rows[1].record.group().isEmpty() && rows[1].record.attributes().isEmpty()
                && rows[1].record.options().isEmpty() && rows[1].record.note().isEmpty());
        // The AutoNumber counter goes on from where it was: a new row never takes a used ID.
        QVERIFY(connection.Execute(
            QStringLiteral("INSERT INTO 电视直播源 (节目名称, 直播地址, 分组, 备注) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("D"), QStringLiteral("http://d/4"), QStringLiteral("g"), QStringLiteral("n")}));
        auto last = connection.Execute(QStringLiteral("SELECT max(ID), count(*) FROM 电视直播源"));
        QVERIFY(last && last->MoveFirst());
        // First pass: D gets ID 4, with 3 rows. Second pass: the new D gets 5, with 4 rows. The
        // freed ID 1 is never taken.
        QCOMPARE(last->GetFieldByIndex(0).toLongLong(), 4 + opening);
        QCOMPARE(last->GetFieldByIndex(1).toLongLong(), 3 + opening);
    }
}

void TestDbConnection::damagedStoreIsLeftInPlace_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("sqlite");
    // 300000 bytes of a fixed, computed pattern, so every run writes the same file.
    QByteArray noise(300000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((qint64(i) * 7919 + 13) % 251);
    QTest::newRow("random bytes") << noise << false;
    // The same bytes behind a header carrying Jet database text.
    QTest::newRow("jet header") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + noise << false;
    // content is unused here; the file becomes a valid SQLite database that holds a different
    // table.
    QTest::newRow("another database") << QByteArray() << true;
}

void TestDbConnection::damagedStoreIsLeftInPlace()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, sqlite);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/节目源.mdb");
    if (sqlite) {
        DbConnection maker;
        QFile(path).open(QIODevice::WriteOnly); // an empty file is a valid, empty SQLite database
        QVERIFY(maker.OpenJet(path));
        QVERIFY(maker.Execute(QStringLiteral("CREATE TABLE other (x)")));
        maker.Close();
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QFile before(path);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytesBefore = before.readAll();
    before.close();

    DbConnection connection;
    const QString error = SourceStore::openStore(connection, path);
    // Opening must fail with a text, leave the connection closed, and leave every byte of the file
    // unchanged.
    QVERIFY(!error.isEmpty());
    QVERIFY(!connection.IsOpen());
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytesBefore);
}

void TestDbConnection::idsAreNeverReused()
{
    TempStore store;
    const auto first = store.add({{QStringLiteral("A"), QStringLiteral("u1"), QString()},
                                  {QStringLiteral("B"), QStringLiteral("u2"), QString()}});
    // The highest ID, first[1], is deleted, so a counter that reused freed IDs would hand it out
    // again.
    QVERIFY(SourceStore::deleteIds(store.connection, {first[1]}));
    const auto next = store.add({{QStringLiteral("C"), QStringLiteral("u3"), QString()}});
    QVERIFY(next[0] > first[1]);
}

// Rows read for the grid keep every text as stored: NULL apart from empty, names in Chinese
// whole, and a copy handed to a worker unaffected by a later change to the row it came from.
void TestDbConnection::readRowsKeepTheirOwnTexts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("节目源.mdb"));
    DbConnection connection;
    QCOMPARE(SourceStore::openStore(connection, path), QString());
    QVERIFY(connection.Execute(
        QStringLiteral("INSERT INTO 电视直播源 (节目名称, 直播地址, 分组, 属性, 选项, 备注) VALUES "
                       "(?, 'http://127.0.0.1/1', '', NULL, '#EXTVLCOPT:http-referrer=http://127.0.0.1/', '线路1'), "
                       "('plain', 'http://127.0.0.1/电视/2', NULL, NULL, NULL, NULL)"),
        {QStringLiteral("中央电视台综合频道 高清😀")}));
    std::vector<SourceRow> rows;
    QVERIFY(SourceStore::readAll(connection, rows));
    QCOMPARE(rows.size(), size_t(2));
    const SourceRecord &first = rows[0].record;
    QCOMPARE(first.name, QStringLiteral("中央电视台综合频道 高清😀"));
    // An empty group stays empty but not null, while a NULL stays null.
    QVERIFY(first.group().isEmpty() && !first.group().isNull());
    QVERIFY(first.attributes().isNull());
    QCOMPARE(first.options(), QStringLiteral("#EXTVLCOPT:http-referrer=http://127.0.0.1/"));
    QCOMPARE(first.note(), QStringLiteral("线路1"));
    const SourceRecord &plain = rows[1].record;
    QCOMPARE(plain.url, QStringLiteral("http://127.0.0.1/电视/2"));
    QVERIFY(plain.group().isNull() && plain.attributes().isNull() && plain.options().isNull() && plain.note().isNull());

    // A copy taken before the edits below must keep its note and its empty group.
    const SourceRecord handedOn = first;
    rows[0].record.setNote(QStringLiteral("线路2"));
    // Setting a null QString makes the original's group null, unlike the copy's empty one.
    rows[0].record.setGroup(QString());
    QCOMPARE(handedOn.note(), QStringLiteral("线路1"));
    QVERIFY(handedOn.group().isEmpty() && !handedOn.group().isNull());
    QCOMPARE(rows[0].record.note(), QStringLiteral("线路2"));
    QVERIFY(rows[0].record.group().isNull());
}

QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_db_connection.moc"
