#pragma once

struct AppContext;

// Gives the row menu its two player commands and its test for a running player.
void registerPlayerCommands(AppContext &context);

// Starts the chosen player on the URL of the grid's focus row.
void PlaySource(AppContext &context);
// Closes the running players of the chosen kind.
void ClosePlayers(AppContext &context);
