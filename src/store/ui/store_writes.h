#pragma once

#include "store/store_writer.h"
#include "store/ui/source_grid.h"

#include <QString>

struct AppContext;

namespace StoreWrites {

// "节目源修改失败！ 数据库错误:" + the store's reason; the cell then shows the old text again.
QString editFailedText(const QString &error);

// Runs a write of the UI thread: on the context's store writer when there is one (returns at
// once; done runs later on this thread), else at once on the main connection.
void write(AppContext &context, StoreWriter::Write write, StoreWriter::Done done = {});

// The grid's edit writer: the cell keeps the edit at once; the write lands by ID in the
// background (and shows again should a reload have read the store before it landed); a refused
// one puts the old texts back and tells the status line.
SourceGrid::EditWriter editWriter(AppContext &context);

} // namespace StoreWrites
