// The exchange file both ways, as the window runs it.
//   bench_exchange export STORE NAME   the store's rows (as a reload gives them to the grid) are
//                                      written to NAME.LSX; prints read_ms and export_ms
//   bench_exchange import FILE STORE   the window's import: the file goes to the import worker
//                                      while a timer on the UI thread notes its longest stall;
//                                      prints import_ms (until the grid shows the rows), the rows
//                                      and max_stall_ms
#include "base/heap_tuning.h"
#include "base/settings.h"
#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "exchange/exchange_export.h"
#include "exchange/exchange_source.h"
#include "exchange/ui/exchange_commands.h"
#include "import/ui/import_commands.h"
#include "store/db_connection.h"
#include "store/source_store.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

int exportRows(const QString &store, const QString &name)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<SourceRow> rows;
    {
        DbConnection connection;
        if (!SourceStore::openStore(connection, store).isEmpty() || !SourceStore::readAll(connection, rows))
            return 1;
    }
    ExchangeExportJob job;
    job.chosenName = name;
    job.records.reserve(rows.size());
    for (SourceRow &row : rows)
        job.records.push_back(std::move(row.record));
    rows = {};
    const qint64 readMs = clock.restart();
    const std::clock_t cpu = std::clock();
    StatusLine status;
    const ExchangeExportResult result = ExportExchangeFile(job, status);
    const long long cpuMs = (std::clock() - cpu) * 1000LL / CLOCKS_PER_SEC;
    std::printf("read_ms %lld export_ms %lld rows %lld written %d export_cpu_ms %lld\n", static_cast<long long>(readMs),
                static_cast<long long>(clock.elapsed()), static_cast<long long>(result.count), int(result.written),
                cpuMs);
    return result.written ? 0 : 1;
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
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, &view, [&] {
        maxStallMs = std::max(maxStallMs, tick.restart());
        const QString text = status.text();
        const bool finished = text.startsWith(QStringLiteral("数据载入完毕")) && grid.rowCount() == expected;
        if (finished || text.contains(QStringLiteral("失败")))
            QApplication::quit();
    });
    std::clock_t cpu = 0;
    QTimer::singleShot(0, &view, [&] {
        cpu = std::clock();
        clock.start();
        tick.start();
        timer.start();
        context->exchangeImport(file);
    });
    QApplication::exec();
    const qint64 importMs = clock.elapsed();
    const long long cpuMs = (std::clock() - cpu) * 1000LL / CLOCKS_PER_SEC;
    std::printf("import_ms %lld rows %d max_stall_ms %lld import_cpu_ms %lld\n", static_cast<long long>(importMs),
                grid.rowCount(), static_cast<long long>(maxStallMs), cpuMs);
    context.reset();
    return grid.rowCount() == expected ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    useHugePagesForHeap(); // as the program itself does
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QStringLiteral("export"))
        return exportRows(args[2], args[3]);
    if (args.size() == 4 && args[1] == QStringLiteral("import"))
        return importRows(args[2], args[3]);
    std::fprintf(stderr, "usage: bench_exchange export STORE NAME | import FILE STORE\n");
    return 2;
}
