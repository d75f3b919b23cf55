#include "base/m3u_attributes.h"

std::vector<std::pair<QString, QString>> M3uAttributes(QStringView header)
{
    std::vector<std::pair<QString, QString>> attributes;
    const qsizetype size = header.size();
    qsizetype i = 0;
    while (i < size) {
        while (i < size && header[i].isSpace())
            ++i;
        const qsizetype keyStart = i;
        while (i < size && !header[i].isSpace() && header[i] != u'=')
            ++i;
        const QStringView key = header.sliced(keyStart, i - keyStart);
        if (i >= size || header[i] != u'=')
            continue; // a bare word such as the duration
        ++i;
        QStringView value;
        if (i < size && (header[i] == u'"' || header[i] == u'\'')) {
            const QChar quote = header[i++];
            const qsizetype valueStart = i;
            while (i < size && header[i] != quote)
                ++i;
            value = header.sliced(valueStart, i - valueStart);
            if (i < size)
                ++i;
        } else {
            const qsizetype valueStart = i;
            while (i < size && !header[i].isSpace())
                ++i;
            value = header.sliced(valueStart, i - valueStart);
        }
        if (!key.isEmpty())
            attributes.emplace_back(key.toString(), value.toString());
    }
    return attributes;
}

QString M3uAttribute(QStringView header, QStringView key)
{
    for (auto &[name, value] : M3uAttributes(header)) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value.isNull() ? QStringLiteral("") : value;
    }
    return QString();
}

qsizetype M3uNameStart(QStringView line)
{
    QChar quote;
    QChar previous;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if ((c == u'"' || c == u'\'') && previous == u'=') {
            // Only a quote that opens a value counts: an apostrophe in a bare word does not.
            quote = c;
        } else if (c == u',') {
            return i + 1;
        }
        if (!c.isSpace())
            previous = c;
    }
    return -1;
}
