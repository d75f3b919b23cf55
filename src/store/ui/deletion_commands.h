#pragma once

#include "store/deletion.h"

#include <vector>

struct AppContext;

// The removal commands: each asks before it deletes and runs on the UI thread.
void DeleteTickedSources(AppContext &context);
void DeleteHighlightedSources(AppContext &context);
void DeleteByStatement(AppContext &context, const QString &statement);
void ClearAllSources(AppContext &context);

// Deletes the records of the given grid rows in one transaction, then the rows in one model
// change (row numbers follow from the row index). When the store refuses, the grid keeps the
// rows and the status line says so; returns whether the records were deleted.
bool DeleteGridRows(AppContext &context, const std::vector<int> &rows);
