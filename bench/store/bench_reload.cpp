// Reloads the grid model from a store file once and prints the time it took and the peak memory,
// for bench/store/run.sh to set beside the sqlite3 command-line tool reading the same rows.
#include "app_objects.h"
#include "base/heap_tuning.h"
#include "store/db_connection.h"
#include "store/ui/grid_reload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdlib>

namespace {

QByteArray peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed();
    }
    return "?";
}

} // namespace

int main(int argc, char **argv)
{
    // As the program itself does; SHUXIA_PLAIN_HEAP=1 leaves the heap as it is, to compare.
    if (qgetenv("SHUXIA_PLAIN_HEAP") != "1")
        useHugePagesForHeap();
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: bench_reload STORE\n";
        return 2;
    }
    DbConnection connection;
    if (!connection.OpenJet(QString::fromLocal8Bit(argv[1]))) {
        QTextStream(stderr) << connection.LastError() << '\n';
        return 1;
    }
    AppObjects objects(&connection, QString::fromLocal8Bit(argv[1]));
    AppContext &context = objects.context;
    SourceGrid &grid = *objects.grid;
    QElapsedTimer clock;
    clock.start();
    ReloadSourceGrid(context);
    const qint64 ms = clock.elapsed();
    QTextStream(stdout) << "rows " << grid.rowCount() << " reload_ms " << ms << " peak " << peakMemory() << Qt::endl;
    // Like the program, end without freeing a million rows one by one.
    std::_Exit(grid.rowCount() > 0 ? 0 : 1);
}
