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
}
