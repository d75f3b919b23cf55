// The exchange-file import from any file bytes into a store: it stores all of the file's rows
// or none, says why when it stores none, gives each stored row its own new ID, and leaves the
// file as it was.
#include "base/status_line.h"
#include "exchange/exchange_import.h"
#include "fuzz_check.h"
#include "store/db_connection.h"
#include "store/source_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

// One folder and store per process, emptied after each input that stored rows.
struct Scratch
{
    QTemporaryDir dir;
    QString storePath = dir.path() + QStringLiteral("/节目源.mdb");
    QString inputPath = dir.path() + QStringLiteral("/input.lsx");
    sqlite3 *db = nullptr;

    Scratch()
    {
        DbConnection connection;
        FUZZ_CHECK(SourceStore::openStore(connection, storePath).isEmpty());
        FUZZ_CHECK(sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
    }

    qint64 rowCount() const
    {
        sqlite3_stmt *statement = nullptr;
        FUZZ_CHECK(sqlite3_prepare_v2(db, "SELECT count(*) FROM \"电视直播源\"", -1, &statement, nullptr) == SQLITE_OK);
        FUZZ_CHECK(sqlite3_step(statement) == SQLITE_ROW);
        const qint64 count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return count;
    }

    void empty() { FUZZ_CHECK(sqlite3_exec(db, "DELETE FROM \"电视直播源\"", nullptr, nullptr, nullptr) == SQLITE_OK); }
};

Scratch &scratch()
{
    static Scratch s;
    return s;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Scratch &s = scratch();
    const QByteArray bytes = FuzzInput::bytes(data, size).toByteArray();
    {
        QFile file(s.inputPath);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }

    StatusLine status;
    const ExchangeImportResult result = ImportExchangeFile(s.inputPath, s.storePath, status);
    const qint64 stored = s.rowCount();
    FUZZ_CHECK(!result.cancelled);
    if (result.stored) {
        FUZZ_CHECK(result.error.isEmpty());
        FUZZ_CHECK(stored == result.count && qint64(result.rows.size()) == result.count);
        for (size_t i = 1; i < result.rows.size(); ++i)
            FUZZ_CHECK(result.rows[i].record.id > result.rows[i - 1].record.id);
    } else {
        FUZZ_CHECK(!result.error.isEmpty() && status.text().contains(result.error));
        FUZZ_CHECK(stored == 0 && result.rows.empty());
    }
    FUZZ_CHECK(readFile(s.inputPath) == bytes);
    if (stored > 0)
        s.empty();
    return 0;
}
