// The longest stall of the UI thread's event loop while rows are edited during a large text
// import: an event-loop timer records the largest gap between its ticks, and a row is edited every
// 50 ms until the import has committed. "direct" writes each edit on the UI thread's own
// connection; "writer" hands it to the store writer thread, as the program does.
// Usage: bench_edit_stall LINES direct|writer
#include "app_objects.h"
#include "base/status_line.h"
#include "import/text_import.h"
#include "store/db_connection.h"
#include "store/db_recordset.h"
#include "store/source_store.h"
#include "store/store_writer.h"
#include "store/ui/grid_reload.h"
#include "store/ui/store_writes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

QString importText(int lines)
{
    QString text;
    // 48 characters per line is only an estimate; longer text still grows the string.
    text.reserve(qsizetype(lines) * 48);
    for (int i = 0; i < lines; ++i) {
        text += QStringLiteral("CCTV-%1 高清,http://192.0.2.%2:8080/live/%3.m3u8\r\n").arg(i % 200).arg(i % 250).arg(i);
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        QTextStream(stderr) << "usage: bench_edit_stall LINES direct|writer\n";
        return 2;
    }
    // A non-numeric count reads as 0, which gives empty import text.
    const int lines = QByteArray(argv[1]).toInt();
    // Any second argument other than "writer" runs the direct mode.
    const bool useWriter = QByteArray(argv[2]) == "writer";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stall.mdb"));
    DbConnection connection;
    if (const QString error = SourceStore::openStore(connection, path); !error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    // The grid needs a row 0 to edit, and the read-back at the end looks for ID 1.
    connection.Execute(
        QStringLiteral("INSERT INTO 电视直播源 (节目名称, 直播地址) VALUES ('甲', 'http://192.0.2.1/a')"));
    AppObjects objects(&connection, path);
    AppContext &context = objects.context;
    SourceGrid &grid = *objects.grid;
    StoreWriter writer;
    if (useWriter) {
        writer.start(path);
        context.storeWriter = &writer;
    }
    grid.setEditWriter(StoreWrites::editWriter(context));
    ReloadSourceGrid(context);

    const QString text = importText(lines);
    std::atomic<bool> importDone = false;
    qint64 importMs = 0;
    QElapsedTimer clock;
    clock.start();
    // The import runs on its own thread with its own status line and a fixed clock, so the UI
    // thread only feels its pull on the store.
    std::thread importer([&] {
        const QDateTime now = QDateTime::currentDateTime();
        StatusLine importStatus;
        ImportTextSources(text, path, importStatus, [&now] { return now.toMSecsSinceEpoch(); });
        // importMs is written before importDone and is read only after join.
        importMs = clock.elapsed();
        importDone = true;
    });

    qint64 lastTick = clock.elapsed(), longestGap = 0, longestEdit = 0;
    int edits = 0;
    QTimer ticker;
    // Each 1 ms tick records the gap since the last one; a gap of 30 ms means the loop was held
    // for about 29 ms.
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    QTimer editor;
    editor.setInterval(50);
    QObject::connect(&editor, &QTimer::timeout, &app, [&] {
        // The import is only checked here, so the loop ends at most about 50 ms after it commits;
        // that tick makes no edit.
        if (importDone) {
            app.quit();
            return;
        }
        QElapsedTimer editClock;
        editClock.start();
        // The counter is raised first, so the nth edit writes "甲n" and edits ends equal to the
        // last number written, which the stored check compares.
        grid.setData(grid.index(0, SourceGrid::NameColumn), QStringLiteral("甲%1").arg(++edits));
        // This times only the setData call on the UI thread, which in writer mode includes handing
        // the edit to the writer.
        longestEdit = std::max(longestEdit, editClock.elapsed());
    });
    ticker.start();
    editor.start();
    app.exec();
    importer.join();
    // The writer must be finished before the row is read back, so the last edit has reached the
    // store.
    writer.finish();
    QCoreApplication::processEvents(); // the writer's outcomes

    auto read = connection.Execute(QStringLiteral("SELECT 节目名称 FROM 电视直播源 WHERE ID = 1"));
    // A failed query or a missing row gives an empty name, which reports "no".
    const QString stored = read && read->MoveFirst() ? read->GetFieldByIndex(0).toString() : QString();
    QTextStream(stdout) << "mode " << argv[2] << " lines " << lines << " import_ms " << importMs << " edits " << edits
                        << " longest_gap_ms " << longestGap << " longest_edit_ms " << longestEdit
                        << " last_edit_stored " << (stored == QStringLiteral("甲%1").arg(edits) ? "yes" : "no")
                        << Qt::endl;
    // Ends without running destructors, as the other store bench does.
    std::_Exit(0);
}
