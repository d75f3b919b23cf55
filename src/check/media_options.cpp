/*
 * Builds what a probe opens for a source: the address, and libVLC options for the two headers
 * optionForHeader knows. MediaRequestFor gathers header values first from the #EXTVLCOPT lines,
 * then from the address's "|name=value&..." suffix. Both go through setOption, which overwrites an
 * earlier value of the same option, so the suffix wins. Options keep the order in which each name
 * first appeared.
 */
#include "check/media_options.h"

#include <QUrl>

namespace {

// The engine option a header name stands for; empty for headers that are not passed on.
QString optionForHeader(QStringView header)
{
    header = header.trimmed();
    if (header.compare(u"user-agent", Qt::CaseInsensitive) == 0
        || header.compare(u"http-user-agent", Qt::CaseInsensitive) == 0)
        return QStringLiteral("http-user-agent");
    if (header.compare(u"referer", Qt::CaseInsensitive) == 0 || header.compare(u"referrer", Qt::CaseInsensitive) == 0
        || header.compare(u"http-referrer", Qt::CaseInsensitive) == 0
        || header.compare(u"http-referer", Qt::CaseInsensitive) == 0)
        return QStringLiteral("http-referrer");
    return QString();
}

// A value with a line break or another control character could end the request's header early.
bool isSafeValue(const QString &value)
{
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    // An empty value is refused too, so "Referer=" never wipes out a value set earlier.
    return !value.isEmpty();
}

void setOption(QStringList &names, QStringList &values, const QString &name, const QString &value)
{
    if (name.isEmpty() || !isSafeValue(value))
        return;
    const qsizetype at = names.indexOf(name);
    if (at >= 0) {
        values[at] = value;
    } else {
        names << name;
        values << value;
    }
}

} // namespace

MediaRequest MediaRequestFor(const QString &url, const QString &sourceOptions)
{
    QStringList names;
    QStringList values;
    const QStringList lines = sourceOptions.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QStringLiteral("#EXTVLCOPT:"), Qt::CaseInsensitive))
            continue;
        // 11 is the length of "#EXTVLCOPT:", so "#EXTVLCOPT:referer=x" leaves "referer=x".
        const QString option = line.mid(11);
        const qsizetype equals = option.indexOf(u'=');
        if (equals > 0)
            setOption(names, values, optionForHeader(QStringView(option).first(equals)),
                      option.mid(equals + 1).trimmed());
    }

    MediaRequest request;
    request.location = url.trimmed();
    const qsizetype bar = request.location.indexOf(u'|', qMax<qsizetype>(0, request.location.indexOf(u"://")));
    if (bar >= 0) {
        const QString suffix = request.location.mid(bar + 1);
        request.location.truncate(bar);
        for (const QString &pair : suffix.split(u'&', Qt::SkipEmptyParts)) {
            const qsizetype equals = pair.indexOf(u'=');
            // A pair without a name, such as "=x", is skipped.
            if (equals <= 0)
                continue;
            const QString value = QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8()).trimmed();
            setOption(names, values, optionForHeader(QStringView(pair).first(equals)), value);
        }
    }
    for (qsizetype i = 0; i < names.size(); ++i)
        request.options << u':' + names[i] + u'=' + values[i];
    return request;
}
