#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// Bounds of one request: the answer is outside input.
struct HttpLimits
{
    long connectTimeoutMs = 10'000;
    long totalTimeoutMs = 30'000;
    qsizetype maxBodyBytes = 1 << 20; // a longer answer counts as no answer
    long maxRedirects = 5;
    const std::atomic<bool> *abort = nullptr; // set from another thread to end the transfer
};

// The user agent of the update request.
inline const QByteArray kUpdateUserAgent =
    QByteArrayLiteral("Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0; SLCC2; .NET CLR 2.0.50727; "
                      ".NET CLR 3.5.30729; .NET CLR 3.0.30729)");

// Sends one request (method "GET" or "POST"; body sent for POST) and returns the answer's body as
// text, empty on any failure: no connection, a time-out, an HTTP error status, a body over the
// limit, too many redirects. A URL without a scheme is taken as http.
QString HttpRequest(const QString &url, const QString &method, const QByteArray &body, const HttpLimits &limits = {});

// The URL that is requested: kept when it starts with http:// or https://, else "http://" in front.
QString requestUrl(const QString &url);

// The text of an answer: UTF-8 when "utf-8" starts at one of the body's first 499 bytes or the
// headers name it in any letter case, else GBK.
QString decodeAnswerBody(const QByteArray &body, const QByteArray &headers);
