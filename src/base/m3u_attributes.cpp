/*
 * Parses the attribute part of an #EXTINF line. One scanner, walkAttributes, splits the text into
 * key=value pairs and hands each pair to a callback that can stop the scan early. M3uAttributes
 * collects every pair, while M3uAttribute and HasM3uAttribute stop at the first key that matches
 * with letter case ignored. M3uNameStart separately finds the comma that ends the attributes,
 * passing over commas inside quoted values.
 */
#include "base/m3u_attributes.h"

namespace {

// Calls visit(key, value) for each attribute in order until it returns false; allocates nothing.
template <typename Visit> void walkAttributes(QStringView header, Visit &&visit)
{
    const qsizetype size = header.size();
    qsizetype i = 0;
    while (i < size) {
        while (i < size && header[i].isSpace())
            ++i;
        const qsizetype keyStart = i;
        while (i < size && !header[i].isSpace() && header[i] != u'=')
            ++i;
        const QStringView key = header.sliced(keyStart, i - keyStart);
        // A word without '=' gives no pair; i already stands past it, so the next pass starts at
        // the following word.
        if (i >= size || header[i] != u'=')
            continue; // a bare word such as the duration
        ++i;
        qsizetype valueStart = i;
        qsizetype valueEnd = i;
        // An unclosed quote takes the rest of the text as its value: tvg-id="1 gives the value 1.
        if (i < size && (header[i] == u'"' || header[i] == u'\'')) {
            const QChar quote = header[i++];
            valueStart = i;
            while (i < size && header[i] != quote)
                ++i;
            valueEnd = i;
            if (i < size)
                ++i;
        } else {
            while (i < size && !header[i].isSpace())
                ++i;
            valueEnd = i;
        }
        // Text that starts with '=' has an empty key; its value is read and dropped, and scanning
        // goes on.
        if (!key.isEmpty() && !visit(key, header.sliced(valueStart, valueEnd - valueStart)))
            return;
    }
}

} // namespace

std::vector<std::pair<QString, QString>> M3uAttributes(QStringView header)
{
    std::vector<std::pair<QString, QString>> attributes;
    walkAttributes(header, [&attributes](QStringView key, QStringView value) {
        attributes.emplace_back(key.toString(), value.toString());
        return true;
    });
    return attributes;
}

QString M3uAttribute(QStringView header, QStringView key)
{
    QString found;
    walkAttributes(header, [&](QStringView name, QStringView value) {
        if (name.compare(key, Qt::CaseInsensitive) != 0)
            return true;
        // A present but empty value gives an empty non-null string, so callers can tell it from a
        // missing key, which leaves the result null.
        found = value.isEmpty() ? QStringLiteral("") : value.toString();
        return false;
    });
    return found;
}

bool HasM3uAttribute(QStringView header, QStringView key)
{
    bool found = false;
    walkAttributes(header, [&](QStringView name, QStringView) {
        // found holds only the latest comparison, but a match returns false and stops the walk, so
        // true is what remains.
        found = name.compare(key, Qt::CaseInsensitive) == 0;
        return !found;
    });
    return found;
}

qsizetype M3uNameStart(QStringView line)
{
    QChar quote;
    QChar previous;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Inside a quoted value every character, commas included, is passed over until the same
        // quote character closes it.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if ((c == u'"' || c == u'\'') && previous == u'=') {
            // Only a quote that opens a value counts: an apostrophe in a bare word does not.
            quote = c;
        } else if (c == u',') {
            // In -1 tvg-name="a,b",News the comma inside the quotes is skipped, and the result is
            // the index just after the comma before News.
            return i + 1;
        }
        // Blanks do not update previous, so in a= 'b,c' the quote still counts as opening a value.
        if (!c.isSpace())
            previous = c;
    }
    return -1;
}
