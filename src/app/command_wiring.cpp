#include "app/command_wiring.h"

#include "base/settings.h"
#include "base/ui/app_context.h"
#include "check/ui/check_commands.h"
#include "check/ui/check_controller.h"
#include "exchange/ui/exchange_commands.h"
#include "export/ui/export_commands.h"
#include "import/ui/import_commands.h"
#include "player/ui/player_commands.h"
#include "store/ui/store_commands.h"

void initSubsystems(AppContext &context)
{
    initCheckEngine(context);
}

void registerSubsystemCommands(AppContext &context)
{
    registerImportCommands(context);
    registerExportCommands(context);
    registerExchangeCommands(context);
    registerStoreCommands(context);
    registerCheckCommands(context);
    registerPlayerCommands(context);
    // Each run takes the number of probes at once from the settings of the moment it starts.
    Settings *settings = context.settings;
    checkController(context)->jobs = [settings] { return settings->checkJobs.load(); };
}
