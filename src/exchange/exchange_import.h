#pragma once

#include "store/source_record.h"

#include <QString>

#include <atomic>
#include <vector>

class StatusLine;

struct ExchangeImportResult
{
    bool stored = false;    // the file's rows are in the store (also true for none at all)
    bool cancelled = false; // stopped on request; nothing of it was stored
    qint64 count = 0;
    qint64 elapsedMs = 0;
    qint64 rowsMs = 0;           // of elapsedMs, the time spent reading the new records back for the grid
    std::vector<SourceRow> rows; // the new records with their IDs, in the file's ID order
    QString error;               // why nothing was stored; names the file
};

// Appends the rows of the exchange file at path (SQLite 3 or Jet) to the store at storePath, in
// the file's ID order, each with a new ID from the store. Every column that the file's table
// shares with the store's is copied by name, except ID; the four texts must be there. One
// transaction: a failure or a cancel stores nothing. The file is only read. Sets the status line
// before and after. keepRows false leaves result.rows empty (for callers without a grid).
ExchangeImportResult ImportExchangeFile(const QString &path, const QString &storePath, StatusLine &status,
                                        const std::atomic<bool> *cancel = nullptr, bool keepRows = true);
