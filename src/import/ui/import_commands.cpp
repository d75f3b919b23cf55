#include "import/ui/import_commands.h"

#include "base/ui/app_context.h"
#include "import/ui/import_controller.h"

#include <memory>

void registerImportCommands(AppContext &context)
{
    // The controller lives as long as the commands that hold it, which the context owns.
    auto controller = std::make_shared<ImportController>(context);
    context.commands.add(CommandId::ImportChooseFile, [controller] { controller->ChooseFileCommand(); });
    context.commands.add(CommandId::ImportManual, [controller] { controller->ManualEntryCommand(); });
    context.filesDropped = [controller](const QStringList &paths) { controller->FilesDropped(paths); };
    context.queueImportJob = [controller](std::function<void(const std::atomic<bool> &)> job) {
        controller->queueImportJob(std::move(job));
    };
    // .LSX files go to whatever import the context names when they arrive.
    controller->setExchangeImport([&context](const QString &path) {
        if (context.exchangeImport)
            context.exchangeImport(path);
    });
}
