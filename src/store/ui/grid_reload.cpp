/*
 * Rebuilds the source grid from the store on the UI thread, unless a probe holds a player. It
 * empties the grid, reads every record over the main connection and swaps them in with one model
 * reset. The status line is updated at each step, and the time taken to read and load is measured.
 */
#include "store/ui/grid_reload.h"

#include "base/check_state.h"
#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "store/db_connection.h"
#include "store/source_store.h"
#include "store/ui/source_grid.h"

#include <QElapsedTimer>

void ReloadSourceGrid(AppContext &context)
{
    // Clearing the flag here means it stays set only while a reload is still owed.
    if (context.checkState && context.checkState->probeHasPlayer()) {
        context.checkState->reloadHeldBack.store(true);
        return;
    }
    if (context.checkState)
        context.checkState->reloadHeldBack.store(false);
    StatusLine &status = *context.statusLine;
    status.setText(QStringLiteral("清理列表中..."));
    context.grid->clear();
    status.setText(QStringLiteral("列表清理完成"));

    QElapsedTimer clock;
    clock.start();
    std::vector<SourceRow> rows;
    // With no open connection, rows stays empty, so the grid ends up empty and the count reads 0.
    if (context.mainConnection && context.mainConnection->IsOpen())
        SourceStore::readAll(*context.mainConnection, rows);
    status.setText(QStringLiteral("检测到 %1 条数据正在载入中请耐心等待....").arg(rows.size()));
    context.grid->replaceRows(std::move(rows));
    status.setText(QStringLiteral("数据载入完毕！ 共载入节目源:%1条  耗时:%2秒")
                       .arg(context.grid->rowCount())
                       .arg(QString::number(double(clock.elapsed()) / 1000.0, 'f', 3)));
}
