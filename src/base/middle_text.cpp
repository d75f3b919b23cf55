/*
 * Extracts the text between two markers, ignoring letter case; #引号 in a marker is replaced by a
 * double quote before the search.
 */
#include "base/middle_text.h"

namespace {

QString withQuotes(QString delimiter)
{
    return delimiter.replace(QStringLiteral("#引号"), QStringLiteral("\""));
}

} // namespace

QString MiddleText(const QString &text, const QString &left, const QString &right)
{
    const QString leftMark = withQuotes(left);
    const QString rightMark = withQuotes(right);
    const qsizetype leftAt = text.indexOf(leftMark, 0, Qt::CaseInsensitive);
    if (leftAt < 0)
        return {};
    // The right marker is searched for only after the left one ends. For text a[x]b with markers [
    // and ], start is 2, rightAt is 3, and the result is x.
    const qsizetype start = leftAt + leftMark.size();
    const qsizetype rightAt = text.indexOf(rightMark, start, Qt::CaseInsensitive);
    if (rightAt < 0)
        return {};
    return text.mid(start, rightAt - start);
}
