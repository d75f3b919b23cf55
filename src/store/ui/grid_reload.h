#pragma once

struct AppContext;

// Replaces every grid row with the records of the store, in ID order, with the status texts of
// a reload. Does nothing while a probe holds a player. Runs on the UI thread.
void ReloadSourceGrid(AppContext &context);
