// Catches a Jet reader that cuts long memo fields, garbles text outside the BMP, turns NULL into
// empty text, shows deleted rows, or a start-up conversion that loses rows or IDs, overwrites the
// Jet original, converts twice, or touches a Jet file it cannot read.
#include "exchange/exchange_import.h"
#include "exchange/jet_file.h"
#include "exchange/jet_store_conversion.h"
#include "exchange_fixtures.h"
#include "temp_store.h"

#include <QtTest>

using namespace ExchangeFixtures;

namespace {

// The expected rows: ID, then the four texts; "<NULL>" marks NULL; \t \n \r \\ are escaped.
std::vector<FileRow> expectedRows()
{
    // The table is read from a TSV in test data, and qFatal stops the whole run if it is absent,
    // because every comparison in this file depends on it.
    QFile file(testData(QStringLiteral("expected_plain.tsv")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("expected_plain.tsv is missing");
    // Only the exact field "<NULL>" gives nullopt, so an empty field stays an empty text and the
    // NULL-versus-empty check keeps its meaning. For example, the file text a\tb (a, backslash, t,
    // b) decodes to a, tab, b.
    auto value = [](const QString &field) -> std::optional<QString> {
        if (field == QStringLiteral("<NULL>"))
            return std::nullopt;
        QString text;
        for (qsizetype i = 0; i < field.size(); ++i) {
            // An unknown escape such as \x keeps just the x. A backslash that ends the field is
            // copied as is, because i + 1 < size fails.
            if (field[i] == u'\\' && i + 1 < field.size()) {
                const QChar next = field[++i];
                text += next == u't' ? u'\t' : next == u'n' ? u'\n' : next == u'r' ? u'\r' : next;
            } else {
                text += field[i];
            }
        }
        return text;
    };
    std::vector<FileRow> rows;
    // Blank lines are skipped, and this includes the empty piece after the final newline.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        // Exactly five fields are required, so any tab inside a text must be written as \t.
        if (fields.size() != 5)
            qFatal("expected_plain.tsv: a line without five fields");
        rows.push_back(
            {fields[0].toLongLong(), value(fields[1]), value(fields[2]), value(fields[3]), value(fields[4])});
    }
    return rows;
}

// Import gives new IDs, so IDs are compared only when compareIds is set. The four texts are
// compared as optionals, so a NULL never equals an empty text. A failing QCOMPARE or QVERIFY2 here
// returns from this helper only, and the test is still marked failed.
void compareRows(const std::vector<FileRow> &actual, const std::vector<FileRow> &expected, bool compareIds)
{
    QCOMPARE(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        if (compareIds)
            QCOMPARE(actual[i].id, expected[i].id);
        // Each text in the failure message is cut to 60 characters and bracketed, so a
        // 10,400-character memo does not flood the output, and NULL prints differently from "[]".
        auto shown = [](const FileRow &row) -> QString {
            auto text = [](const std::optional<QString> &v) -> QString {
                return v ? u'[' + v->left(60) + u']' : QStringLiteral("<NULL>");
            };
            return text(row.name) + u' ' + text(row.url) + u' ' + text(row.addTime) + u' ' + text(row.status);
        };
        const bool same = actual[i].name == expected[i].name && actual[i].url == expected[i].url
                          && actual[i].addTime == expected[i].addTime && actual[i].status == expected[i].status;
        QVERIFY2(
            same,
            qPrintable(QStringLiteral("row %1: %2 instead of %3").arg(i).arg(shown(actual[i]), shown(expected[i]))));
    }
}

// Owner read and write permissions let the copy be changed, resized or replaced even if the source
// file was read-only. A failed copy only shows up in the checks that come later.
QString copyFixture(const QTemporaryDir &dir, const QString &name)
{
    const QString target = dir.filePath(name);
    QFile::copy(testData(QStringLiteral("fixture_plain.mdb")), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

} // namespace

class TestJetFile : public QObject
{
    Q_OBJECT
private slots:
    void readsTheFixtureRowByRow();
    void importsAJetExchangeFile();
    void convertsAJetStoreOnceAndKeepsTheOriginal();
    void leavesAJetStoreItCannotReadAlone();
    void backupNeverOverwritesAnOlderOne();

private:
    StatusLine m_status;
};

void TestJetFile::readsTheFixtureRowByRow()
{
    JetTable table;
    QString error;
    QVERIFY2(readJetTable(testData(QStringLiteral("fixture_plain.mdb")), SourceStore::kTable, table, &error),
             qPrintable(error));
    QVERIFY(table.columns.contains(QStringLiteral("节目名称")));
    std::vector<FileRow> rows;
    // Columns are looked up by name, so their order in the Jet table does not matter.
    const int id = int(table.columns.indexOf(QStringLiteral("ID")));
    const int name = int(table.columns.indexOf(QStringLiteral("节目名称")));
    const int url = int(table.columns.indexOf(QStringLiteral("直播地址")));
    const int addTime = int(table.columns.indexOf(QStringLiteral("添加时间")));
    const int status = int(table.columns.indexOf(QStringLiteral("检测信息")));
    // The ID cell is dereferenced without a check, so it must not be NULL. The other cells stay
    // optional, so NULL survives the comparison.
    for (const auto &row : table.rows)
        rows.push_back({row[size_t(id)]->toLongLong(), row[size_t(name)], row[size_t(url)], row[size_t(addTime)],
                        row[size_t(status)]});
    compareRows(rows, expectedRows(), true);
    // The memo of 10,400 characters spans several pages and comes whole.
    QVERIFY(std::any_of(rows.begin(), rows.end(), [](const FileRow &r) { return r.url && r.url->size() >= 10400; }));
}

void TestJetFile::importsAJetExchangeFile()
{
    QTemporaryDir dir;
    // The import is given the Jet fixture under an exchange-file name.
    const QString file = copyFixture(dir, QStringLiteral("旧版.LSX"));
    // The hash is taken before the import, so the last check can prove the import never writes to
    // its source.
    const QByteArray before = fileHash(file);
    TempStore target;
    // The record already in the store takes ID 1, so the imported rows must follow it as 2, 3, and
    // so on.
    target.add({{QStringLiteral("已有"), QStringLiteral("http://127.0.0.1/old"), QStringLiteral("有效")}});
    const ExchangeImportResult result = ImportExchangeFile(file, target.path, m_status);
    QVERIFY2(result.stored, qPrintable(result.error));
    std::vector<FileRow> rows = readRows(target.path);
    QCOMPARE(rows.front().name, QStringLiteral("已有"));
    rows.erase(rows.begin());
    compareRows(rows, expectedRows(), false);
    // New IDs, in the file's order.
    for (size_t i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i].id, qint64(i + 2));
    QCOMPARE(fileHash(file), before);
}

void TestJetFile::convertsAJetStoreOnceAndKeepsTheOriginal()
{
    QTemporaryDir dir;
    const QString store = copyFixture(dir, QStringLiteral("节目源.mdb"));
    const QByteArray original = fileHash(store);
    // The conversion works on the store in place and keeps the Jet original as a backup beside it.
    const JetStoreConversion::Result result = JetStoreConversion::convertIfJet(store);
    QVERIFY2(result.converted, qPrintable(result.error));
    QCOMPARE(result.rows, 8);
    // The backup name is the store's base name with a suffix added before the extension, and its
    // bytes must equal the original's.
    QCOMPARE(QFileInfo(result.backupPath).fileName(), QStringLiteral("节目源(Jet原文件备份).mdb"));
    QCOMPARE(fileHash(result.backupPath), original);
    compareRows(readRows(store), expectedRows(), true);
    QVERIFY(JetStoreConversion::statusText(result).contains(QStringLiteral("8 条")));

    // The converted store opens as any store, and a new record follows the highest old ID.
    {
        // The block closes the connection before readRows opens the file again.
        DbConnection connection;
        QCOMPARE(SourceStore::openStore(connection, store), QString());
        QVERIFY(connection.Execute(QStringLiteral("INSERT INTO 电视直播源 (节目名称) VALUES ('新')")));
    }
    // The fixture's highest ID is 9, so the new row gets 10 and not a number counted from the row
    // total.
    QCOMPARE(readRows(store).back().id, 10);

    // A second start changes nothing.
    const QByteArray converted = fileHash(store);
    // The store is no longer Jet, so the call must return not converted and with an empty error.
    // The two files left are the store and its single backup.
    const JetStoreConversion::Result again = JetStoreConversion::convertIfJet(store);
    QVERIFY(!again.converted);
    QVERIFY(again.error.isEmpty());
    QCOMPARE(fileHash(store), converted);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.mdb")}, QDir::Files).size(), 2);
}

void TestJetFile::leavesAJetStoreItCannotReadAlone()
{
    QTemporaryDir dir;
    const QString store = copyFixture(dir, QStringLiteral("节目源.mdb"));
    // Cut at a page boundary, and garbled past the header page.
    for (const qint64 size : {qint64(8192), qint64(4096 * 5)}) {
        QFile file(store);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(size));
        file.close();
        const QByteArray before = fileHash(store);
        const JetStoreConversion::Result result = JetStoreConversion::convertIfJet(store);
        QVERIFY(!result.converted);
        // The error must name the file, and the file must be left byte for byte as it was, with no
        // backup or leftover file beside it.
        QVERIFY2(result.error.contains(QStringLiteral("节目源.mdb")), qPrintable(result.error));
        QCOMPARE(fileHash(store), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("节目源.mdb")});
    }
}

void TestJetFile::backupNeverOverwritesAnOlderOne()
{
    QTemporaryDir dir;
    const QString store = copyFixture(dir, QStringLiteral("节目源.mdb"));
    // A file already holds the plain backup name, so the conversion must choose the numbered name
    // and leave that file untouched.
    QFile older(dir.filePath(QStringLiteral("节目源(Jet原文件备份).mdb")));
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("an older backup");
    older.close();
    const JetStoreConversion::Result result = JetStoreConversion::convertIfJet(store);
    QVERIFY2(result.converted, qPrintable(result.error));
    QCOMPARE(QFileInfo(result.backupPath).fileName(), QStringLiteral("节目源(Jet原文件备份 2).mdb"));
    QCOMPARE(fileHash(older.fileName()), QCryptographicHash::hash("an older backup", QCryptographicHash::Sha256));
}

QTEST_GUILESS_MAIN(TestJetFile)
#include "tst_jet_file.moc"
