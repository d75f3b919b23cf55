#pragma once

#include "store/source_record.h"

#include <QString>

#include <vector>

class StatusLine;

// What the export worker is handed when the command starts: values only.
struct ExchangeExportJob
{
    std::vector<SourceRecord> records; // the rows that passed, as the grid showed them
    QString chosenName;
};

struct ExchangeExportResult
{
    bool written = false;
    qint64 count = 0;
    QString path;
    bool openFailed = false; // the file could not be opened as a database after the template went in
    QString error;
};

// Writes the records to chosenName + ".LSX": a fresh copy of the store template whose table holds
// the texts of each record, numbered 1, 2, 3, ... in order. The file is built beside the target
// and takes its place only once complete, so a failure (reported on the status line with its
// reason) or a program ended mid-way leaves an existing file as it was.
ExchangeExportResult ExportExchangeFile(const ExchangeExportJob &job, StatusLine &status);

// The same for the records of the store at storePath whose status contains statusContains (all
// of them when it is empty), in ID order, copied by SQLite itself without passing through records
// of ours.
ExchangeExportResult ExportStoreToExchangeFile(const QString &storePath, const QString &statusContains,
                                               const QString &chosenName, StatusLine &status);
