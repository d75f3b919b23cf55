// Imports an M3U playlist into a store the way 确定导入 does after the UTF-8 view, or exports
// every source of a store as an M3U playlist the way the command-line M3U export does.
// Usage: bench_m3u import LIST STORE | bench_m3u export|export-rows STORE FILE   (prints the phases
// in ms; export-rows writes rows already read into memory, as the window does)
#include "base/heap_tuning.h"
#include "base/status_line.h"
#include "export/playlist_export.h"
#include "import/add_time.h"
#include "import/preview_encoding.h"
#include "import/text_import.h"
#include "store/db_connection.h"
#include "store/source_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

int importList(const QString &list, const QString &store)
{
    QElapsedTimer clock;
    clock.start();
    QString text;
    {
        QFile file(list);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        text = Utf8View(file.readAll());
    }
    const qint64 readMs = clock.restart();
    StatusLine status;
    const TextImportResult result = ImportTextSources(text, store, status, systemClock, nullptr, ListFormat::M3u);
    const qint64 importMs = clock.elapsed();
    std::printf("read_ms %lld import_ms %lld accepted %d stored %d\n", static_cast<long long>(readMs),
                static_cast<long long>(importMs), result.accepted, int(result.stored));
    return result.stored ? 0 : 1;
}

int exportList(const QString &store, const QString &path)
{
    // One pass: the records go from the store's statement straight into the file.
    QElapsedTimer clock;
    clock.start();
    DbConnection connection;
    if (!SourceStore::openStore(connection, store).isEmpty())
        return 1;
    const qint64 openMs = clock.restart();
    qint64 written = 0;
    const bool ok = PlaylistExport::writeStoreM3u(connection, path, ExportRowFilter::All, &written);
    const qint64 writeMs = clock.elapsed();
    std::printf("open_ms %lld read_write_ms %lld written %lld\n", static_cast<long long>(openMs),
                static_cast<long long>(writeMs), static_cast<long long>(written));
    return ok ? 0 : 1;
}

// The window's road: the rows are already in memory (the grid's), the records that pass are taken
// on the UI thread, and the worker writes them.
int exportRows(const QString &store, const QString &path)
{
    DbConnection connection;
    std::vector<SourceRow> rows;
    if (!SourceStore::openStore(connection, store).isEmpty() || !SourceStore::readAll(connection, rows))
        return 1;
    QElapsedTimer clock;
    clock.start();
    const std::vector<SourceRecord> records = PlaylistExport::takeRecords(rows, ExportRowFilter::All);
    const qint64 takeMs = clock.restart();
    const QString error = PlaylistExport::writeFile(path, PlaylistKind::M3u, records);
    const qint64 writeMs = clock.elapsed();
    std::printf("take_ms %lld write_ms %lld written %lld\n", static_cast<long long>(takeMs),
                static_cast<long long>(writeMs), static_cast<long long>(records.size()));
    return error.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    useHugePagesForHeap(); // as the program itself does
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QStringLiteral("import"))
        return importList(args[2], args[3]);
    if (args.size() == 4 && args[1] == QStringLiteral("export"))
        return exportList(args[2], args[3]);
    if (args.size() == 4 && args[1] == QStringLiteral("export-rows"))
        return exportRows(args[2], args[3]);
    std::fprintf(stderr, "usage: bench_m3u import LIST STORE | bench_m3u export|export-rows STORE FILE\n");
    return 2;
}
