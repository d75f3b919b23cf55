#pragma once

#include "export/playlist_export.h"
#include "export/text_export.h"

class QThread;
struct AppContext;

// One text export command: asks for the file name, takes the grid's rows as they show now and
// writes the file on a worker. Returns the worker, or nullptr when the dialog was cancelled.
QThread *StartTextExport(AppContext &context, ExportRowFilter filter);

// One M3U or TVBox export command, the same way.
QThread *StartPlaylistExport(AppContext &context, PlaylistKind kind, ExportRowFilter filter);

// Gives the four "导出节目源" menu items of the text export and the six playlist items their commands.
void registerExportCommands(AppContext &context);
