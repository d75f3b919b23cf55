#pragma once

#include <QString>
#include <QStringList>

// What the probe opens for a source: the address without a "|Header=value&..." suffix, and the
// headers the source asks for as libVLC media options (":http-user-agent=...",
// ":http-referrer=..."). Headers come from the source's #EXTVLCOPT lines and from the address's
// suffix; the suffix wins. Only these two headers are taken: other option lines of a list are
// not handed to the engine.
struct MediaRequest
{
    QString location;
    QStringList options;
};

MediaRequest MediaRequestFor(const QString &url, const QString &sourceOptions);
