// Times the text export, the duplicate removals and the removal of ticked rows on a store file,
// for bench/export/run.sh to set beside the sqlite3 command-line tool doing the same work.
// Usage: bench_export export STORE OUT | dedupe-urls STORE | dedupe-names STORE | delete-ticked STORE
#include "app_objects.h"
#include "export/text_export.h"
#include "store/db_connection.h"
#include "store/db_recordset.h"
#include "store/source_store.h"
#include "store/ui/deletion_commands.h"
#include "store/ui/grid_reload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Counts the rows in the store's table. It returns -1 when the statement fails or gives no row,
// and -1 never equals a grid's row count, so the checks after a removal then fail.
qint64 storedCount(DbConnection &connection)
{
    auto result = connection.Execute(QStringLiteral("SELECT count(*) FROM 电视直播源"));
    return result && result->MoveFirst() ? result->GetFieldByIndex(0).toLongLong() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    // Only export needs OUT as a fourth argument; the other modes take just STORE, and any further
    // arguments are ignored.
    if (args.size() < 3 || (args[1] == QStringLiteral("export") && args.size() < 4)) {
        QTextStream(stderr)
            << "usage: bench_export export STORE OUT | dedupe-urls STORE | dedupe-names STORE | delete-ticked STORE\n";
        return 2;
    }
    const QString mode = args[1];
    DbConnection connection;
    if (!connection.OpenJet(args[2])) {
        QTextStream(stderr) << connection.LastError() << '\n';
        return 1;
    }
    AppObjects objects(&connection, args[2]);
    // Only delete-ticked reaches a confirmation; the dedupe modes call runStatement on the
    // connection alone and leave this answer unused.
    objects.prompts.confirmAnswers << true; // the removal's question
    AppContext &context = objects.context;
    SourceGrid &grid = *objects.grid;
    const Settings &settings = objects.settings;
    StatusLine &status = objects.status;
    ReloadSourceGrid(context); // the grid as the program shows it before the command
    // This is taken after the reload, so it is the row count the command starts from.
    const int before = grid.rowCount();

    QElapsedTimer clock;
    if (mode == QStringLiteral("export")) {
        // The timing covers taking the lines from the grid's rows and writing them, not the reload
        // before.
        clock.start();
        TextExport::ExportJob job;
        job.lines = TextExport::takeLines(grid.rows(), ExportRowFilter::All);
        job.chosenName = args[3];
        job.separator = settings.exportSeparator.get();
        job.suffix = QStringLiteral("csv");
        const bool ok = TextExport::ExportTextSources(job, status);
        const qint64 ms = clock.elapsed();
        // The size is read from the path exportPath builds from OUT and the csv suffix, which is
        // where the export wrote.
        out << "rows " << before << " export_ms " << ms << " bytes "
            << QFileInfo(TextExport::exportPath(args[3], job.suffix)).size() << '\n';
        return ok ? 0 : 1;
    }
    if (mode == QStringLiteral("dedupe-urls") || mode == QStringLiteral("dedupe-names")) {
        const auto removal = mode == QStringLiteral("dedupe-urls") ? Deletion::FilteredRemoval::DuplicateUrls
                                                                   : Deletion::FilteredRemoval::DuplicateNames;
        clock.start();
        const bool ok = Deletion::runStatement(connection, Deletion::statement(removal));
        // The statement and the reload that follows are timed apart, so the figures show the SQL
        // on its own and the grid's rereading on its own.
        const qint64 statementMs = clock.elapsed();
        clock.restart();
        ReloadSourceGrid(context);
        const qint64 reloadMs = clock.elapsed();
        out << "rows " << before << " left " << grid.rowCount() << " statement_ms " << statementMs << " reload_ms "
            << reloadMs << '\n';
        return ok && storedCount(connection) == grid.rowCount() ? 0 : 1;
    }
    if (mode == QStringLiteral("delete-ticked")) {
        // Ticks every tenth row (indices 9, 19, 29, …): with 100 rows, 10 are ticked and 90 should
        // be left; under 10 rows, none are ticked.
        for (int r = 9; r < before; r += 10)
            grid.setTicked(r, true);
        clock.start();
        DeleteTickedSources(context);
        const qint64 ms = clock.elapsed();
        out << "rows " << before << " left " << grid.rowCount() << " delete_ms " << ms << '\n';
        // The run succeeds only when the store and the grid agree after the deletion.
        return storedCount(connection) == grid.rowCount() ? 0 : 1;
    }
    QTextStream(stderr) << "unknown mode " << mode << '\n';
    return 2;
}
