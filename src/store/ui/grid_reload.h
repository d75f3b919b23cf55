#pragma once

struct AppContext;

// Replaces every grid row with the records of the store, in ID order, with the status texts of
// a reload. While a probe holds a player it only notes that a reload is owed (the check run's
// end makes it). Runs on the UI thread.
void ReloadSourceGrid(AppContext &context);
