/*
 * Wires the export menu items to workers. Each command asks for a file name on the UI thread and
 * returns nullptr when it is cancelled; otherwise it captures the job, a shared handle on the
 * grid's rows, the filter and the status line. Picking the passing rows, writing the file and
 * reporting on the status line all happen on the worker that StartInBackground starts, so the
 * status line is used from that thread.
 */
#include "export/ui/export_commands.h"

#include "base/settings.h"
#include "base/ui/app_context.h"
#include "export/export_helpers.h"
#include "store/ui/source_grid.h"

QThread *StartTextExport(AppContext &context, ExportRowFilter filter)
{
    // No title and no start folder; the filter is in the "description|patterns" form.
    const QString chosen = AskSaveFileName(*context.prompts, QString(), TextExport::kDialogFilter, QString());
    if (chosen.isEmpty())
        return nullptr;
    TextExport::ExportJob job;
    job.chosenName = chosen;
    // Separator and suffix are read now, so changing the settings during an export does not touch
    // it.
    job.separator = context.settings->exportSeparator.get();
    job.suffix = context.settings->exportSuffix.get();
    StatusLine *status = context.statusLine;
    // The rows are picked on the worker: a million of them take a noticeable time to copy.
    return StartInBackground([job = std::move(job), rows = context.grid->sharedRows(), filter, status]() mutable {
        job.lines = TextExport::takeLines(*rows, filter);
        rows.reset(); // the grid need not copy its rows to change them from here on
        TextExport::ExportTextSources(job, *status);
    });
}

QThread *StartPlaylistExport(AppContext &context, PlaylistKind kind, ExportRowFilter filter)
{
    const QString chosen = AskSaveFileName(
        *context.prompts, QString(),
        kind == PlaylistKind::M3u ? PlaylistExport::kM3uDialogFilter : PlaylistExport::kTvBoxDialogFilter, QString());
    if (chosen.isEmpty())
        return nullptr;
    PlaylistExport::PlaylistJob job;
    job.kind = kind;
    job.chosenName = chosen;
    StatusLine *status = context.statusLine;
    return StartInBackground([job = std::move(job), rows = context.grid->sharedRows(), filter, status]() mutable {
        // *rows is an lvalue, so the overload that shares the texts is chosen, not the one that
        // moves them out of the grid's rows.
        job.records = PlaylistExport::takeRecords(*rows, filter);
        rows.reset();
        PlaylistExport::ExportPlaylist(job, *status);
    });
}

void registerExportCommands(AppContext &context)
{
    // The text export has all four filters; the playlist table below has no Failed entry.
    const std::pair<CommandId, ExportRowFilter> commands[] = {
        {CommandId::ExportValid, ExportRowFilter::Valid},
        {CommandId::ExportAll, ExportRowFilter::All},
        {CommandId::ExportTicked, ExportRowFilter::Ticked},
        {CommandId::ExportFailed, ExportRowFilter::Failed},
    };
    for (const auto &[id, filter] : commands)
        context.commands.add(id, [&context, filter] { StartTextExport(context, filter); });
    const std::tuple<CommandId, PlaylistKind, ExportRowFilter> playlists[] = {
        {CommandId::ExportM3uValid, PlaylistKind::M3u, ExportRowFilter::Valid},
        {CommandId::ExportM3uAll, PlaylistKind::M3u, ExportRowFilter::All},
        {CommandId::ExportM3uTicked, PlaylistKind::M3u, ExportRowFilter::Ticked},
        {CommandId::ExportTvBoxValid, PlaylistKind::TvBox, ExportRowFilter::Valid},
        {CommandId::ExportTvBoxAll, PlaylistKind::TvBox, ExportRowFilter::All},
        {CommandId::ExportTvBoxTicked, PlaylistKind::TvBox, ExportRowFilter::Ticked},
    };
    for (const auto &[id, kind, filter] : playlists)
        context.commands.add(id, [&context, kind, filter] { StartPlaylistExport(context, kind, filter); });
}
