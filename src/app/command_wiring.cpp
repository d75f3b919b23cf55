#include "command_wiring.h"

#include "app_context.h"

void initSubsystems(AppContext &context)
{
    (void)context;
}

void registerSubsystemCommands(AppContext &context)
{
    (void)context;
}
