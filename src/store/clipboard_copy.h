#pragma once

#include "store/source_record.h"

#include <QString>

#include <vector>

namespace ClipboardCopy {

inline const QString kDoneText = QStringLiteral("复制节目源成功！");

// Name + separator + URL + CR LF for rows first to last (inclusive), in grid order; nothing is
// quoted, and the last line ends with CR LF too.
QString sourceLines(const std::vector<SourceRow> &rows, int first, int last, const QString &separator);

} // namespace ClipboardCopy
