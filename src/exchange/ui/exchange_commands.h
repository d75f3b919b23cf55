#pragma once

#include "export/text_export.h"

#include <QString>

class QThread;
struct AppContext;

// One exchange export command: asks for the file name, takes the grid's rows that pass the filter
// as they show now and writes the file on a worker. Returns the worker, or nullptr when the dialog
// was cancelled.
QThread *StartExchangeExport(AppContext &context, ExportRowFilter filter);

// Queues the import of the exchange file at path on the import worker. Once the store has the
// rows, they are appended to the grid on the UI thread; a failure shows its reason.
void StartExchangeImport(AppContext &context, const QString &path);

// Gives the three "(枢匣格式)" export items their commands and sends .LSX files to the import.
void registerExchangeCommands(AppContext &context);
