#include "exchange/ui/exchange_commands.h"

#include "base/settings.h"
#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "base/user_prompts.h"
#include "exchange/exchange_export.h"
#include "exchange/exchange_import.h"
#include "exchange/exchange_texts.h"
#include "export/export_helpers.h"
#include "export/playlist_export.h"
#include "store/check_status.h"
#include "store/ui/source_grid.h"

#include <QCheckBox>

#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace {

void showMessage(AppContext &context, const QString &text)
{
    context.prompts->information(text, UserPrompts::defaultTitle());
}

// Runs on the UI thread once the import worker is done with a file.
void finishImport(AppContext &context, ExchangeImportResult result)
{
    if (result.cancelled)
        return;
    if (!result.stored) {
        showMessage(context, ExchangeTexts::kOpenFailedPrefix + result.error);
        return;
    }
    // A reload between the commit and now already shows the new records: only rows past the
    // grid's last ID are new to it (IDs only grow, and the grid is in ID order).
    if (const int count = context.grid->rowCount(); count > 0) {
        const qint64 last = context.grid->row(count - 1).record.id;
        const auto fresh = std::partition_point(result.rows.begin(), result.rows.end(),
                                                [last](const SourceRow &row) { return row.record.id <= last; });
        result.rows.erase(result.rows.begin(), fresh);
    }
    context.grid->appendRows(std::move(result.rows));
    if (context.mainWindow) {
        if (auto *tickAll = context.mainWindow->findChild<QCheckBox *>(QStringLiteral("表格_选择框1")))
            tickAll->setChecked(false);
    }
}

} // namespace

QThread *StartExchangeExport(AppContext &context, ExportRowFilter filter)
{
    const QString chosen = AskSaveFileName(*context.prompts, QString(), ExchangeTexts::kDialogFilter, QString());
    if (chosen.isEmpty())
        return nullptr;
    ExchangeExportJob job;
    job.chosenName = chosen;
    StatusLine *status = context.statusLine;
    QPointer<QWidget> window = context.mainWindow;
    AppContext *shared = &context;
    return StartInBackground(
        [job = std::move(job), rows = context.grid->sharedRows(), filter, status, window, shared]() mutable {
            // The rows are picked here, not on the UI thread: a million of them take a while to copy.
            job.records = PlaylistExport::takeRecords(*rows, filter);
            rows.reset();
            const ExchangeExportResult result = ExportExchangeFile(job, *status);
            // A file that would not open as a database is told in a message box, as at start-up.
            if (result.openFailed && window) {
                const QString text = ExchangeTexts::kOpenFailedPrefix + result.error;
                QMetaObject::invokeMethod(
                    window, [shared, text] { showMessage(*shared, text); }, Qt::QueuedConnection);
            }
        });
}

void StartExchangeImport(AppContext &context, const QString &path)
{
    if (!context.queueImportJob)
        return;
    const QString storePath = context.storePath;
    StatusLine *status = context.statusLine;
    const Settings *settings = context.settings;
    QPointer<SourceGrid> grid = context.grid;
    AppContext *shared = &context;
    context.queueImportJob([path, storePath, status, settings, grid, shared](const std::atomic<bool> &cancel) {
        auto result = std::make_shared<ExchangeImportResult>(ImportExchangeFile(path, storePath, *status, &cancel));
        // Colours are worked out here, so the UI thread only has to take the rows.
        for (SourceRow &row : result->rows)
            row.colour = CheckStatus::rowColour(row.record.status, *settings);
        if (!grid)
            return;
        QMetaObject::invokeMethod(
            grid, [shared, result] { finishImport(*shared, std::move(*result)); }, Qt::QueuedConnection);
    });
}

void registerExchangeCommands(AppContext &context)
{
    const std::pair<CommandId, ExportRowFilter> commands[] = {
        {CommandId::ExchangeExportValid, ExportRowFilter::Valid},
        {CommandId::ExchangeExportAll, ExportRowFilter::All},
        {CommandId::ExchangeExportTicked, ExportRowFilter::Ticked},
    };
    for (const auto &[id, filter] : commands)
        context.commands.add(id, [&context, filter] { StartExchangeExport(context, filter); });
    context.exchangeImport = [&context](const QString &path) { StartExchangeImport(context, path); };
}
