#pragma once

struct AppContext;

// Gives the removal and clipboard menu items (and the Delete key) their commands.
void registerStoreCommands(AppContext &context);
