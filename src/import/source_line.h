#pragma once

#include <QString>
#include <QStringView>

// What one line of a source list gives. An accepted line has an address (never empty) and a
// name (may be empty).
struct SourceLine
{
    bool accepted = false;
    QString name;
    QString url;
};

// A line holds a source when a stream scheme ends right before its first "://". The address runs
// from the first letter of that scheme to the end of the line, without commas and blanks; the
// name is everything before it, without commas.
SourceLine ParseSourceLine(QStringView line);

// Calls visit(line) for each line of text in order; a line ends at CR LF, at LF or at CR. Two
// adjacent line ends give an empty line between them; a line end at the very end gives no empty
// line after it. visit returns false to stop the walk.
template <typename Visit> void ForEachSourceLine(QStringView text, Visit &&visit)
{
    const qsizetype size = text.size();
    const QChar *data = text.data();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        if (!visit(text.sliced(start, i - start)))
            return;
        if (c == u'\r' && i + 1 < size && data[i + 1].unicode() == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        visit(text.sliced(start));
}
