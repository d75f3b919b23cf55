/*
 * Wires the grid's play and close actions to PlayerControl. currentChoice reads the player
 * settings fresh on each call, so a changed setting applies to the next command without
 * re-registering. PlaySource and ClosePlayers report any failure on the status line and say
 * nothing on success.
 */
#include "player/ui/player_commands.h"

#include "base/program_paths.h"
#include "base/settings.h"
#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "player/player_control.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"

#include <QCoreApplication>

namespace {

PlayerChoice currentChoice(const Settings &settings)
{
    PlayerChoice choice;
    choice.kind = settings.playerKind.load();
    choice.playerPath = settings.playerPath.get();
    choice.allowMany = settings.allowManyPlayers.load() != 0;
    // An installed program keeps its data elsewhere; its players still stand beside it.
    choice.bundledFolders = {ProgramPaths::programFolder()};
    const QString besideExecutable = QCoreApplication::applicationDirPath();
    if (!choice.bundledFolders.contains(besideExecutable))
        choice.bundledFolders << besideExecutable;
    return choice;
}

// The focus row, or the last highlighted one when the grid has no focus row.
int focusRow(const AppContext &context)
{
    // A row index outside the grid, for example -1 when nothing is current, falls through to the
    // highlight.
    const int current = context.gridView->currentIndex().row();
    if (current >= 0 && current < context.grid->rowCount())
        return current;
    const auto range = context.gridView->highlightedRange();
    // With no focus row and no highlight the result is -1, and PlaySource then does nothing.
    return range ? range->second : -1;
}

} // namespace

void PlaySource(AppContext &context)
{
    const int row = focusRow(context);
    if (row < 0)
        return;
    QString error;
    if (!PlayerControl().playSource(currentChoice(*context.settings), context.grid->row(row).record.url, &error))
        context.statusLine->setText(error);
}

void ClosePlayers(AppContext &context)
{
    QString error;
    if (!PlayerControl().closePlayers(currentChoice(*context.settings), &error))
        context.statusLine->setText(error);
}

void registerPlayerCommands(AppContext &context)
{
    // The lambdas keep a reference to context, so the AppContext must outlive every registered
    // command.
    context.commands.add(CommandId::PlaySource, [&context] { PlaySource(context); });
    context.commands.add(CommandId::ClosePlayers, [&context] { ClosePlayers(context); });
    Settings *settings = context.settings;
    // Only the settings pointer is captured, and the player path is read on each call, so the
    // check follows later setting changes.
    context.playerRunning = [settings] { return PlayerControl().anyPlayerRunning(settings->playerPath.get()); };
}
