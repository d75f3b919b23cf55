/*
 * Holds the delete commands run from the user interface. Each one asks the user first, then passes
 * the delete to StoreWrites::write and updates the grid and status line when the outcome arrives.
 * Row deletes remove the deleted IDs from the grid, while statement deletes and clear-all reload
 * the whole grid. The callbacks capture context by reference, so context must outlive every
 * pending write.
 */
#include "store/ui/deletion_commands.h"

#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "base/user_prompts.h"
#include "store/db_connection.h"
#include "store/source_store.h"
#include "store/ui/grid_reload.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"
#include "store/ui/store_writes.h"

#include <QElapsedTimer>

namespace {

bool confirmed(AppContext &context)
{
    return context.prompts->confirm(Deletion::kConfirmText, UserPrompts::defaultTitle());
}

} // namespace

void DeleteGridRows(AppContext &context, const std::vector<int> &rows, std::function<void(bool deleted)> done)
{
    // IDs are taken when the delete is queued, because row indices can shift before the write
    // lands. The grid is then updated by ID.
    const std::vector<qint64> ids = Deletion::idsOfRows(context.grid->rows(), rows);
    StoreWrites::write(
        context,
        [ids](DbConnection &connection, QString *error) { return SourceStore::deleteIds(connection, ids, error); },
        [&context, ids, done = std::move(done)](bool ok, const QString &error) {
            // The grid changes only after the store confirms the delete; on failure the rows stay
            // and the reason is shown.
            if (ok)
                context.grid->removeIds(ids);
            else
                context.statusLine->setText(Deletion::failedText(error));
            if (done)
                done(ok);
        });
}

void DeleteTickedSources(AppContext &context)
{
    if (!confirmed(context))
        return;
    context.statusLine->setText(Deletion::kDeletingText);
    // The timer starts before queuing, so the elapsed time includes any wait for the store's write
    // lock.
    QElapsedTimer clock;
    clock.start();
    DeleteGridRows(context, Deletion::tickedRows(context.grid->rows()), [&context, clock](bool deleted) {
        if (deleted)
            context.statusLine->setText(Deletion::tickedDoneText(context.grid->rowCount(), clock.elapsed()));
    });
}

void DeleteHighlightedSources(AppContext &context)
{
    const auto range = context.gridView->highlightedRange();
    // Confirmation is asked only when a range is highlighted.
    if (!range || !confirmed(context))
        return;
    std::vector<int> rows;
    // The range is inclusive: first 3 and second 5 give rows 3, 4 and 5.
    for (int r = range->first; r <= range->second; ++r)
        rows.push_back(r);
    DeleteGridRows(context, rows, [&context](bool deleted) {
        if (deleted)
            context.gridView->clearHighlight();
    });
}

namespace {

// A filtered removal or the clear-all: one fixed statement, then the grid shows the table again.
void runAndReload(AppContext &context, const QString &statement)
{
    StoreWrites::write(
        context,
        [statement](DbConnection &connection, QString *error) {
            return Deletion::runStatement(connection, statement, error);
        },
        [&context](bool ok, const QString &error) {
            // The grid is reloaded whether or not the statement succeeded, so it shows what the
            // table now holds.
            ReloadSourceGrid(context);
            if (!ok)
                context.statusLine->setText(Deletion::failedText(error));
        });
}

} // namespace

void DeleteByStatement(AppContext &context, const QString &statement)
{
    if (!confirmed(context))
        return;
    runAndReload(context, statement);
}

void ClearAllSources(AppContext &context)
{
    const auto typed = context.prompts->askText(Deletion::kClearPrompt, Deletion::kClearTitle, QString());
    // Clear-all asks for typed text instead of a yes/no confirmation; any input isClearConfirmed
    // rejects leaves the table untouched.
    if (!Deletion::isClearConfirmed(typed))
        return;
    runAndReload(context, Deletion::kClearAllStatement);
}
