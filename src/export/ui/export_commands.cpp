#include "export/ui/export_commands.h"

#include "base/ui/app_context.h"
#include "base/settings.h"
#include "export/export_helpers.h"
#include "store/ui/source_grid.h"

QThread *StartTextExport(AppContext &context, ExportRowFilter filter)
{
    const QString chosen = AskSaveFileName(*context.prompts, QString(), TextExport::kDialogFilter, QString());
    if (chosen.isEmpty())
        return nullptr;
    TextExport::ExportJob job;
    job.lines = TextExport::takeLines(context.grid->rows(), filter);
    job.chosenName = chosen;
    job.separator = context.settings->exportSeparator.get();
    job.suffix = context.settings->exportSuffix.get();
    StatusLine *status = context.statusLine;
    return StartInBackground([job = std::move(job), status] { TextExport::ExportTextSources(job, *status); });
}

void registerExportCommands(AppContext &context)
{
    const std::pair<CommandId, ExportRowFilter> commands[] = {
        {CommandId::ExportValid, ExportRowFilter::Valid},
        {CommandId::ExportAll, ExportRowFilter::All},
        {CommandId::ExportTicked, ExportRowFilter::Ticked},
        {CommandId::ExportFailed, ExportRowFilter::Failed},
    };
    for (const auto &[id, filter] : commands)
        context.commands.add(id, [&context, filter] { StartTextExport(context, filter); });
}
