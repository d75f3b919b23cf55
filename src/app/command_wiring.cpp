#include "command_wiring.h"

#include "app_context.h"
#include "check/check_commands.h"
#include "check/check_controller.h"
#include "export/export_commands.h"
#include "import/import_commands.h"
#include "settings.h"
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
    // Each run takes the number of probes at once from the settings of the moment it starts.
    Settings *settings = context.settings;
    checkController(context)->jobs = [settings] { return settings->checkJobs.load(); };
}
