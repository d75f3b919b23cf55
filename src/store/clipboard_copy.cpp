/*
 * Formats grid rows as separator-joined name and URL lines for the clipboard.
 */
#include "store/clipboard_copy.h"

#include <algorithm>

namespace ClipboardCopy {

QString sourceLines(const std::vector<SourceRow> &rows, int first, int last, const QString &separator)
{
    QString text;
    // Out-of-range bounds are clamped. Example: with 3 rows, first -2 and last 9 give rows 0 to 2;
    // if first is greater than last, the result is empty.
    first = std::max(first, 0);
    last = std::min(last, int(rows.size()) - 1);
    for (int r = first; r <= last; ++r) {
        const SourceRecord &record = rows[size_t(r)].record;
        text += record.name + separator + record.url + QStringLiteral("\r\n");
    }
    return text;
}

} // namespace ClipboardCopy
