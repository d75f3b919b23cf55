#pragma once

#include <QString>

struct sqlite3;

// Texts for the store's failures that the user can act on. SQLite's own words stay at the end,
// for a report; a plain reason leads where the cause is known.
namespace StoreErrors {

// SQLite's message for the last call on db, led by the reason when the store is read-only or the
// disk is full.
QString lastError(sqlite3 *db);

// What the file system shows about why the store at path cannot be opened: a folder in its
// place, a folder that cannot be written (the store keeps its log files beside it) or a file
// that cannot be read. Empty when nothing shows.
QString openProblem(const QString &path);

} // namespace StoreErrors
