// Catches an exchange export that leaves a cut file, or an exchange import that leaves part of a
// file's rows in the store, when the program is killed (SIGKILL) in the middle of it.
#include "cli_runner.h"
#include "temp_store.h"

#include <QCryptographicHash>
#include <QFile>

#include <sqlite3.h>

#include <csignal>
#include <functional>

namespace {

// Enough rows that writing them takes a while and spills well past SQLite's page cache.
constexpr int kRows = 150000;
constexpr qint64 kKillAfterBytes = 2 * 1024 * 1024;

void fill(TempStore &store, int rows)
{
    QVERIFY(store.connection.Execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) "
                       "SELECT '频道 ' || i, 'http://127.0.0.1:8080/live/' || i || '.m3u8', '2026年12月15日', "
                       "CASE i % 2 WHEN 0 THEN '有效 90MS' ELSE '失效' END FROM n")
            .arg(rows)));
}

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        total += info.size();
    return total;
}

// Starts the tool and kills it once grown() says its writing is well under way. False when the
// tool ended before that (then the kill could not test anything).
bool killMidway(const QStringList &arguments, const std::function<bool()> &grown)
{
    QProcess process;
    prepareCli(process);
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted())
        return false;
    while (!grown()) {
        if (process.waitForFinished(2))
            return false;
    }
    ::kill(pid_t(process.processId()), SIGKILL);
    process.waitForFinished();
    return process.exitStatus() == QProcess::CrashExit;
}

// The rows of an SQLite file's source table after an integrity check; -1 when it is not whole.
qint64 wholeFileRows(const QString &path)
{
    sqlite3 *db = nullptr;
    qint64 rows = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK
            && sqlite3_step(check) == SQLITE_ROW
            && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0) {
            sqlite3_stmt *count = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM 电视直播源", -1, &count, nullptr) == SQLITE_OK
                && sqlite3_step(count) == SQLITE_ROW)
                rows = sqlite3_column_int64(count, 0);
            sqlite3_finalize(count);
        }
        sqlite3_finalize(check);
    }
    sqlite3_close_v2(db);
    return rows;
}

QByteArray hashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestCliExchangeKilled : public QObject
{
    Q_OBJECT
private slots:
    void exportKilledLeavesOldOrWholeFile();
    void importKilledStoresNoneOrAll();
};

void TestCliExchangeKilled::exportKilledLeavesOldOrWholeFile()
{
    TempStore source;
    fill(source, kRows);
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("list.LSX"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the previous export, which must not be lost");
    }
    const QByteArray oldHash = hashOf(target);
    const qint64 before = folderBytes(out.path());

    QVERIFY2(
        killMidway(inHome(source.dir.path(), {"export", out.filePath("list"), "--format", "lsx", "--filter", "all"}),
                   [&] { return folderBytes(out.path()) > before + kKillAfterBytes; }),
        "the export ended before it could be killed");
    const qint64 rows = wholeFileRows(target);
    QVERIFY2(hashOf(target) == oldHash || rows == kRows, qPrintable(QStringLiteral("%1 rows").arg(rows)));

    // The next export is not hindered by what the killed one left behind.
    const CliResult again =
        runCli(inHome(source.dir.path(), {"export", out.filePath("list"), "--format", "lsx", "--filter", "all"}));
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QCOMPARE(wholeFileRows(target), qint64(kRows));
}

void TestCliExchangeKilled::importKilledStoresNoneOrAll()
{
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("big.LSX"));
    {
        TempStore source;
        fill(source, kRows);
        const CliResult exported =
            runCli(inHome(source.dir.path(), {"export", file, "--format", "lsx", "--filter", "all"}));
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
    }
    TempStore target;
    target.add({{"已有", "http://127.0.0.1/1", "有效"}, {"已有二", "http://127.0.0.1/2", QString()}});
    target.connection.Close();
    const QString wal = target.path + QStringLiteral("-wal");
    const qint64 before = QFileInfo(target.path).size() + QFileInfo(wal).size();

    QVERIFY2(
        killMidway(inHome(target.dir.path(), {"import", file}),
                   [&] { return QFileInfo(target.path).size() + QFileInfo(wal).size() > before + kKillAfterBytes; }),
        "the import ended before it could be killed");

    // The store opens again, whole, with none or all of the file's rows.
    DbConnection reopened;
    QCOMPARE(SourceStore::openStore(reopened, target.path), QString());
    auto check = reopened.Execute(QStringLiteral("PRAGMA integrity_check"));
    QVERIFY(check && check->MoveFirst());
    QCOMPARE(check->GetFieldByIndex(0).toString(), QStringLiteral("ok"));
    std::vector<SourceRow> rows;
    QVERIFY(SourceStore::readAll(reopened, rows));
    const qint64 kept = qint64(rows.size());
    QVERIFY2(kept == 2 || kept == kRows + 2, qPrintable(QStringLiteral("%1 rows").arg(kept)));
    reopened.Close();

    // And the next import runs normally, adding all of them.
    const CliResult again = runCli(inHome(target.dir.path(), {"import", file}));
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QCOMPARE(wholeFileRows(target.path), kept + kRows);
}

QTEST_GUILESS_MAIN(TestCliExchangeKilled)
#include "tst_cli_exchange_killed.moc"
