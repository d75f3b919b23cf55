// The exchange file both ways, each step on its own.
//   bench_exchange export STORE NAME        the window's export: the store's rows (as a reload
//                                           gives them to the grid) are written to NAME.LSX;
//                                           prints read_ms, export_ms and the writing step's CPU,
//                                           then the window's command writes NAME-window.LSX
//                                           and ui_ms is how long it held the UI thread
//   bench_exchange export-store STORE NAME  the tool's export: store to NAME.LSX inside SQLite
//   bench_exchange import-store FILE STORE  file to store up to the commit, no rows kept
//   bench_exchange import-rows FILE STORE   the same, and the new rows read back for the grid
//   bench_exchange import FILE STORE        the window's import: the file goes to the import
//                                           worker while a timer on the UI thread notes its
//                                           longest stall; prints import_ms (until the grid shows
//                                           the rows), the rows and max_stall_ms
#include "base/heap_tuning.h"
#include "base/settings.h"
#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "exchange/exchange_export.h"
#include "exchange/exchange_import.h"
#include "exchange/exchange_source.h"
#include "exchange/exchange_texts.h"
#include "exchange/ui/exchange_commands.h"
#include "export/playlist_export.h"
#include "import/ui/import_commands.h"
#include "scripted_prompts.h"
#include "store/db_connection.h"
#include "store/source_store.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

int exportRows(const QString &store, const QString &name)
{
    QElapsedTimer clock;
    clock.start();
    Settings settings;
    SourceGrid grid(settings);
    {
        DbConnection connection;
        std::vector<SourceRow> rows;
        if (!SourceStore::openStore(connection, store).isEmpty() || !SourceStore::readAll(connection, rows))
            return 1;
        grid.replaceRows(std::move(rows));
    }
    const qint64 readMs = clock.restart();
    // The worker's two steps, each timed: the records copied out of the grid's rows, then written.
    ExchangeExportJob job;
    job.chosenName = name;
    job.records = PlaylistExport::takeRecords(grid.rows(), ExportRowFilter::All);
    const qint64 copyMs = clock.restart();
    const std::clock_t cpu = std::clock();
    StatusLine status;
    const ExchangeExportResult result = ExportExchangeFile(job, status);
    const long long cpuMs = (std::clock() - cpu) * 1000LL / CLOCKS_PER_SEC;
    const qint64 exportMs = clock.elapsed();
    job = {};

    // The window's own command once more, into a second file: how long the UI thread is held.
    ScriptedPrompts prompts;
    prompts.saveFileAnswers << name + QStringLiteral("-window");
    AppContext context;
    context.settings = &settings;
    context.statusLine = &status;
    context.prompts = &prompts;
    context.grid = &grid;
    clock.restart();
    QThread *worker = StartExchangeExport(context, ExportRowFilter::All);
    const qint64 uiMs = clock.elapsed();
    const bool windowWritten = worker && worker->wait() && status.text().startsWith(ExchangeTexts::kExportSucceeded);
    std::printf("read_ms %lld export_ms %lld rows %lld written %d export_cpu_ms %lld copy_ms %lld ui_ms %lld "
                "window_written %d\n",
                static_cast<long long>(readMs), static_cast<long long>(exportMs), static_cast<long long>(result.count),
                int(result.written), cpuMs, static_cast<long long>(copyMs), static_cast<long long>(uiMs),
                int(windowWritten));
    return result.written && windowWritten ? 0 : 1;
}

int exportStore(const QString &store, const QString &name)
{
    StatusLine status;
    const std::clock_t cpu = std::clock();
    const ExchangeExportResult result = ExportStoreToExchangeFile(store, QString(), name, status);
    const long long cpuMs = (std::clock() - cpu) * 1000LL / CLOCKS_PER_SEC;
    std::printf("rows %lld written %d export_cpu_ms %lld\n", static_cast<long long>(result.count), int(result.written),
                cpuMs);
    return result.written ? 0 : 1;
}

int importToStore(const QString &file, const QString &store, bool keepRows)
{
    StatusLine status;
    const ExchangeImportResult result = ImportExchangeFile(file, store, status, nullptr, keepRows);
    std::printf("rows %lld stored %d elapsed_ms %lld rows_ms %lld kept %lld\n", static_cast<long long>(result.count),
                int(result.stored), static_cast<long long>(result.elapsedMs), static_cast<long long>(result.rowsMs),
                static_cast<long long>(result.rows.size()));
    return result.stored ? 0 : 1;
}

int importRows(const QString &file, const QString &store)
{
    Settings settings;
    StatusLine status;
    SourceGrid grid(settings);
    SourceGridView view;
    view.setSourceGrid(&grid);
    view.resize(760, 480);
    view.show();
    auto context = std::make_unique<AppContext>();
    context->settings = &settings;
    context->statusLine = &status;
    context->grid = &grid;
    context->mainWindow = &view;
    context->storePath = store;
    registerImportCommands(*context);
    registerExchangeCommands(*context);

    // The rows the file holds: the grid shows them all once the import is done.
    const int expected = [&] {
        const std::unique_ptr<ExchangeRowSource> source = openExchangeSource(file, nullptr);
        return source ? int(source->rowCount()) : -1;
    }();
    QElapsedTimer clock, tick;
    qint64 maxStallMs = 0;
    bool started = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, &view, [&] {
        maxStallMs = std::max(maxStallMs, tick.restart());
        if (!started)
            return;
        const QString text = status.text();
        const bool finished = text.startsWith(QStringLiteral("数据载入完毕")) && grid.rowCount() == expected;
        if (finished || text.contains(QStringLiteral("失败")))
            QApplication::quit();
    });
    // The UI thread's part of the import: handing the rows to the grid and the view taking them.
    QElapsedTimer appendClock;
    qint64 appendMs = 0;
    QObject::connect(&grid, &QAbstractItemModel::rowsAboutToBeInserted, &view, [&] { appendClock.start(); });
    QObject::connect(&grid, &QAbstractItemModel::rowsInserted, &view,
                     [&] { appendMs = std::max(appendMs, appendClock.elapsed()); });
    // A second of the idle window first: the longest stall the loaded machine gives on its own.
    qint64 idleStallMs = 0;
    tick.start();
    timer.start();
    std::clock_t cpu = 0;
    QTimer::singleShot(1000, &view, [&] {
        idleStallMs = maxStallMs;
        maxStallMs = 0;
        started = true;
        cpu = std::clock();
        clock.start();
        tick.restart();
        context->exchangeImport(file);
    });
    QApplication::exec();
    const qint64 importMs = clock.elapsed();
    const long long cpuMs = (std::clock() - cpu) * 1000LL / CLOCKS_PER_SEC;
    std::printf("import_ms %lld rows %d max_stall_ms %lld import_cpu_ms %lld idle_stall_ms %lld append_ms %lld\n",
                static_cast<long long>(importMs), grid.rowCount(), static_cast<long long>(maxStallMs), cpuMs,
                static_cast<long long>(idleStallMs), static_cast<long long>(appendMs));
    context.reset();
    return grid.rowCount() == expected ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    useHugePagesForHeap(); // as the program itself does
    // Only the window's import needs widgets; the other steps run as the command-line tool would.
    const bool window = argc == 4 && std::strcmp(argv[1], "import") == 0;
    std::unique_ptr<QCoreApplication> app =
        window ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QStringLiteral("export"))
        return exportRows(args[2], args[3]);
    if (args.size() == 4 && args[1] == QStringLiteral("import"))
        return importRows(args[2], args[3]);
    if (args.size() == 4 && args[1] == QStringLiteral("export-store"))
        return exportStore(args[2], args[3]);
    if (args.size() == 4 && args[1] == QStringLiteral("import-store"))
        return importToStore(args[2], args[3], false);
    if (args.size() == 4 && args[1] == QStringLiteral("import-rows"))
        return importToStore(args[2], args[3], true);
    std::fprintf(stderr, "usage: bench_exchange export|export-store STORE NAME | import|import-store|import-rows "
                         "FILE STORE\n");
    return 2;
}
