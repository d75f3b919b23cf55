#include "command_wiring.h"

#include "app_context.h"
#include "check/check_commands.h"
#include "export/export_commands.h"
#include "import/import_commands.h"
#include "store/store_commands.h"

void initSubsystems(AppContext &context)
{
    initCheckEngine(context);
}

void registerSubsystemCommands(AppContext &context)
{
    registerImportCommands(context);
    registerExportCommands(context);
    registerStoreCommands(context);
    registerCheckCommands(context);
}
