/*
 * Performs one blocking HTTP GET or POST with libcurl and returns the decoded body. A Transfer is
 * shared by three callbacks: body and header writers that stop once their buffer would pass
 * maxBodyBytes, and a progress callback that ends the transfer when the caller's flag is set. A
 * curl error, an HTTP status of 400 or above (through FAILONERROR) or an oversize answer all give
 * an empty string, as an empty body does.
 */
#include "web/http_request.h"

#include "base/text_codec.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

struct Transfer
{
    QByteArray body;
    QByteArray headers;
    // Taken from the request's limits; with 0, the first byte received stops the transfer.
    qsizetype maxBodyBytes = 0;
    bool tooLong = false;
    const std::atomic<bool> *abort = nullptr;
};

size_t appendBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    // size times count is the length of the chunk curl passes in.
    const auto bytes = qsizetype(size * count);
    if (transfer->body.size() + bytes > transfer->maxBodyBytes) {
        transfer->tooLong = true;
        return 0; // ends the transfer with an error
    }
    transfer->body.append(data, bytes);
    return size * count;
}

size_t appendHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    // Headers are short; a peer that sends endless headers is cut by the same limit.
    if (transfer->headers.size() + qsizetype(size * count) > transfer->maxBodyBytes)
        return 0;
    transfer->headers.append(data, qsizetype(size * count));
    return size * count;
}

int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *transfer = static_cast<const Transfer *>(user);
    // A nonzero return from the progress callback makes curl end the transfer with an error.
    return transfer->abort && transfer->abort->load() ? 1 : 0;
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    // curl_global_init must run once before any handle is made; call_once keeps two first requests
    // on different threads from both running it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

QString requestUrl(const QString &url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return trimmed;
    return QStringLiteral("http://") + trimmed;
}

QString decodeAnswerBody(const QByteArray &body, const QByteArray &headers)
{
    const qsizetype marked = body.indexOf("utf-8");
    // The body test matches only lower-case "utf-8", while the header test ignores case. A body
    // whose only "utf-8" starts at byte 600, with no charset in the headers, is read as GBK.
    const bool utf8 = (marked >= 0 && marked < 499) || headers.toLower().contains("utf-8");
    return utf8 ? QString::fromUtf8(body) : TextCodec::fromGbk(body);
}

QString HttpRequest(const QString &url, const QString &method, const QByteArray &body, const HttpLimits &limits)
{
    initialiseCurlOnce();
    // The handle is freed by the deleter on every return path.
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return {};
    const QByteArray address = requestUrl(url).toUtf8();
    Transfer transfer;
    transfer.maxBodyBytes = limits.maxBodyBytes;
    transfer.abort = limits.abort;

    // Extra headers in this order; curl's own Accept gives way to ours.
    curl_slist *list = nullptr;
    // The Referer is the request address itself. "Expect:" with no value stops curl from adding
    // its own Expect header to POSTs.
    const QByteArray lines[] = {QByteArray("Referer: ") + address, QByteArrayLiteral("Accept: */*"),
                                QByteArrayLiteral("Accept-Language: zh-cn"),
                                QByteArrayLiteral("Content-Type: application/x-www-form-urlencoded"),
                                QByteArrayLiteral("Expect:")};
    for (const QByteArray &line : lines)
        list = curl_slist_append(list, line.constData());
    std::unique_ptr<curl_slist, ListDeleter> headers(list);

    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    // Limits the request and any redirect to http and https.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(c, CURLOPT_PROXY, ""); // direct, whatever the environment names
    // Needed so the time-outs work without signals when the request runs off the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    // Stops early when the server announces a length over the limit; appendBody catches bodies
    // sent without an announced length.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBodyBytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUpdateUserAgent.constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    // Progress reporting must be on, or the abort callback is never called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    if (method.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        // curl does not copy POSTFIELDS, so body must stay alive through curl_easy_perform, which
        // it does as a parameter.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    if (curl_easy_perform(c) != CURLE_OK || transfer.tooLong)
        return {};
    return decodeAnswerBody(transfer.body, transfer.headers);
}
