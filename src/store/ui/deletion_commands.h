#pragma once

#include "store/deletion.h"

#include <functional>
#include <vector>

struct AppContext;

// The removal commands: each asks before it deletes and runs on the UI thread; the store work
// goes to the store writer, so the window stays responsive while an import holds the store.
void DeleteTickedSources(AppContext &context);
void DeleteHighlightedSources(AppContext &context);
void DeleteByStatement(AppContext &context, const QString &statement);
void ClearAllSources(AppContext &context);

// Deletes the records of the given grid rows in one transaction; once they are gone, their rows
// (by ID) in one model change (row numbers follow from the row index). When the store refuses,
// the grid keeps the rows and the status line says so. done hears whether the records went.
void DeleteGridRows(AppContext &context, const std::vector<int> &rows, std::function<void(bool deleted)> done = {});
