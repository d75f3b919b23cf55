#include "store/ui/deletion_commands.h"

#include "base/ui/app_context.h"
#include "base/status_line.h"
#include "base/user_prompts.h"
#include "store/db_connection.h"
#include "store/ui/grid_reload.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"
#include "store/source_store.h"

#include <QElapsedTimer>

namespace {

bool confirmed(AppContext &context)
{
    return context.prompts->confirm(Deletion::kConfirmText, UserPrompts::defaultTitle());
}

} // namespace

bool DeleteGridRows(AppContext &context, const std::vector<int> &rows)
{
    const std::vector<qint64> ids = Deletion::idsOfRows(context.grid->rows(), rows);
    DbConnection *connection = context.mainConnection;
    if (!connection || !SourceStore::deleteIds(*connection, ids)) {
        context.statusLine->setText(
            Deletion::failedText(connection ? connection->LastError() : QStringLiteral("连接未打开")));
        return false;
    }
    context.grid->removeRowList(rows);
    return true;
}

void DeleteTickedSources(AppContext &context)
{
    if (!confirmed(context))
        return;
    context.statusLine->setText(Deletion::kDeletingText);
    QElapsedTimer clock;
    clock.start();
    if (!DeleteGridRows(context, Deletion::tickedRows(context.grid->rows())))
        return;
    context.statusLine->setText(Deletion::tickedDoneText(context.grid->rowCount(), clock.elapsed()));
}

void DeleteHighlightedSources(AppContext &context)
{
    const auto range = context.gridView->highlightedRange();
    if (!range || !confirmed(context))
        return;
    std::vector<int> rows;
    for (int r = range->first; r <= range->second; ++r)
        rows.push_back(r);
    if (DeleteGridRows(context, rows))
        context.gridView->clearHighlight();
}

void DeleteByStatement(AppContext &context, const QString &statement)
{
    if (!confirmed(context))
        return;
    // A failure is not reported: the reload shows what the table holds now.
    if (context.mainConnection)
        Deletion::runStatement(*context.mainConnection, statement);
    ReloadSourceGrid(context);
}

void ClearAllSources(AppContext &context)
{
    const auto typed = context.prompts->askText(Deletion::kClearPrompt, Deletion::kClearTitle, QString());
    if (!Deletion::isClearConfirmed(typed))
        return;
    if (context.mainConnection)
        Deletion::runStatement(*context.mainConnection, Deletion::kClearAllStatement);
    ReloadSourceGrid(context);
}
