#pragma once

#include "export/text_export.h"

class QThread;
struct AppContext;

// One text export command: asks for the file name, takes the grid's rows as they show now and
// writes the file on a worker. Returns the worker, or nullptr when the dialog was cancelled.
QThread *StartTextExport(AppContext &context, ExportRowFilter filter);

// Gives the four "导出节目源" menu items their commands.
void registerExportCommands(AppContext &context);
