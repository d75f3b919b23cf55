/*
 * Binds each removal and copy command ID to its handler in the context's command registry. The
 * four filtered removals share one handler and differ only in the statement Deletion::statement
 * builds for each.
 */
#include "store/ui/store_commands.h"

#include "base/ui/app_context.h"
#include "store/ui/clipboard_copy_command.h"
#include "store/ui/deletion_commands.h"

void registerStoreCommands(AppContext &context)
{
    CommandRegistry &commands = context.commands;
    // The lambdas hold context by reference, so the context must outlive every use of the
    // registry.
    commands.add(CommandId::DeleteTicked, [&context] { DeleteTickedSources(context); });
    commands.add(CommandId::DeleteHighlighted, [&context] { DeleteHighlightedSources(context); });
    commands.add(CommandId::ClearAll, [&context] { ClearAllSources(context); });
    const std::pair<CommandId, Deletion::FilteredRemoval> filtered[] = {
        {CommandId::DeleteFailed, Deletion::FilteredRemoval::Failed},
        {CommandId::DeleteTimedOut, Deletion::FilteredRemoval::TimedOut},
        {CommandId::DeleteDuplicateUrls, Deletion::FilteredRemoval::DuplicateUrls},
        {CommandId::DeleteDuplicateNames, Deletion::FilteredRemoval::DuplicateNames},
    };
    for (const auto &[id, removal] : filtered)
        commands.add(id, [&context, removal] { DeleteByStatement(context, Deletion::statement(removal)); });
    commands.add(CommandId::CopySources, [&context] { CopySourcesToClipboard(context); });
}
