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
// the four texts of each record, numbered 1, 2, 3, ... in order. All records go in one
// transaction; a failure leaves the file holding the empty template and is reported on the status
// line with its reason.
ExchangeExportResult ExportExchangeFile(const ExchangeExportJob &job, StatusLine &status);
