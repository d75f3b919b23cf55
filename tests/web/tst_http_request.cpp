// Catches an update request that travels differently (method, path, header order, user agent,
// form bytes), an answer decoded in the wrong charset, and a peer that can hold the check forever,
// flood it, reset it or bounce it around: each must end as "no answer" within the limits.
#include "answer_server.h"
#include "base/text_codec.h"
#include "web/http_request.h"
#include "web/update_check.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// Splits at LF only, so each line keeps its trailing CR; callers trim before comparing.
QList<QByteArray> headLines(const QByteArray &request)
{
    return request.left(request.indexOf("\r\n\r\n")).split('\n');
}

} // namespace

class TestHttpRequest : public QObject
{
    Q_OBJECT
private slots:
    void requestTravelsAsTheFormPost();
    void answerCharsetOverTheWire_data();
    void answerCharsetOverTheWire();
    void failingPeersGiveNoAnswer_data();
    void failingPeersGiveNoAnswer();
    void redirectsAreBounded();
    void redirectToAnotherSchemeIsRefused();
};

void TestHttpRequest::requestTravelsAsTheFormPost()
{
    AnswerServer server({AnswerServer::response("{{a}}")});
    const QString url = server.url(QStringLiteral("/soft/check.php?id=7"));
    const QByteArray body = UpdateCheck::requestBody(QStringLiteral("小枢匣 TV"));
    // Pins the exact form bytes: the name is percent-encoded byte by byte, and the space becomes
    // %20, not +.
    QCOMPARE(body, QByteArray("mingcheng=%E5%B0%8F%E6%9E%A2%E5%8C%A3%20TV"));
    QCOMPARE(HttpRequest(url, QStringLiteral("POST"), body), QStringLiteral("{{a}}"));

    QCOMPARE(server.requestCount(), 1);
    const QByteArray request = server.requests().first();
    const QList<QByteArray> lines = headLines(request);
    // The request line must carry the query string of the URL unchanged.
    QCOMPARE(lines[0].trimmed(), QByteArray("POST /soft/check.php?id=7 HTTP/1.1"));
    QByteArrayList names;
    for (const QByteArray &line : lines.mid(1))
        names << line.left(line.indexOf(':'));
    const QByteArrayList extras{"Referer", "Accept", "Accept-Language", "Content-Type"};
    // names skips the request line, so names[i] belongs to lines[i + 1]. The four added headers
    // must follow one another in this order, and Referer must not be the first header.
    const qsizetype first = names.indexOf("Referer");
    QVERIFY(first > 0);
    QCOMPARE(names.mid(first, 4), extras);
    QCOMPARE(lines[first + 1].trimmed(), "Referer: " + url.toUtf8());
    QCOMPARE(lines[first + 2].trimmed(), QByteArray("Accept: */*"));
    QCOMPARE(lines[first + 3].trimmed(), QByteArray("Accept-Language: zh-cn"));
    QCOMPARE(lines[first + 4].trimmed(), QByteArray("Content-Type: application/x-www-form-urlencoded"));
    // Only one Accept header: the added one must replace any default, not sit beside it.
    QCOMPARE(names.count("Accept"), 1);
    const qsizetype agent = names.indexOf("User-Agent");
    QVERIFY(agent > 0);
    // Only the fixed prefix of the user agent is pinned; the rest may vary.
    QVERIFY(lines[agent + 1].startsWith("User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1;"));
    // The body after the blank line must be exactly the form bytes, with nothing added.
    QCOMPARE(request.mid(request.indexOf("\r\n\r\n") + 4), body);
}

void TestHttpRequest::answerCharsetOverTheWire_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    const QString text = QStringLiteral("{{a,,b,,0,,1.5,,下载,,新版本已发布,,x,,c,,d}}");
    // Three ways to name the charset: a header naming GBK, a header naming UTF-8, and a meta tag
    // in the body under a bare header. Each must decode to the same text.
    QTest::newRow("gbk") << TextCodec::toGbk(text) << QByteArray("text/html; charset=gbk");
    QTest::newRow("utf-8 by header") << text.toUtf8() << QByteArray("text/html; charset=UTF-8");
    QTest::newRow("utf-8 by body mark") << QByteArray("<meta charset=\"utf-8\">") + text.toUtf8()
                                        << QByteArray("text/html");
}

void TestHttpRequest::answerCharsetOverTheWire()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    AnswerServer server({AnswerServer::response(body, contentType)});
    const QString answer = HttpRequest(server.url(), QStringLiteral("POST"), "mingcheng=x");
    // endsWith, because the meta row puts markup before the block.
    QVERIFY2(answer.endsWith(QStringLiteral("{{a,,b,,0,,1.5,,下载,,新版本已发布,,x,,c,,d}}")), qPrintable(answer));
}

void TestHttpRequest::failingPeersGiveNoAnswer_data()
{
    QTest::addColumn<int>("peer");
    QTest::newRow("10 MB body, block first") << 0;
    QTest::newRow("10 MB announced length") << 1;
    QTest::newRow("never answers") << 2;
    QTest::newRow("reset connection") << 3;
    QTest::newRow("server error with a block") << 4;
    QTest::newRow("nobody listening") << 5;
}

void TestHttpRequest::failingPeersGiveNoAnswer()
{
    QFETCH(int, peer);
    const QByteArray block = "{{a,,b,,0,,9.9,,p,,h,,x,,c,,d}}";
    // Rows 0 to 4 index this list; row 5 is past its end and uses a port with no listener.
    const QList<AnswerServer::Reply> replies{
        AnswerServer::huge(block, 10 * 1024 * 1024),
        AnswerServer::raw("HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\n\r\n" + block),
        AnswerServer::silent(),
        AnswerServer::reset(),
        AnswerServer::raw("HTTP/1.1 500 Oops\r\nContent-Length: " + QByteArray::number(block.size())
                          + "\r\nConnection: close\r\n\r\n" + block),
    };
    HttpLimits limits;
    limits.connectTimeoutMs = 1'000;
    // Tight limits let a silent or flooding peer end in about two seconds, well inside the
    // five-second bound checked below.
    limits.totalTimeoutMs = 2'000;
    std::unique_ptr<AnswerServer> server;
    QString url;
    if (peer < replies.size()) {
        server = std::make_unique<AnswerServer>(QList<AnswerServer::Reply>{replies[peer]});
        url = server->url();
    } else {
        // The port is taken from a live listener, so it is free; once the temporary server closes
        // it, the request finds nobody there.
        const quint16 unused = AnswerServer({}).port(); // closed again when the server goes
        url = QStringLiteral("http://127.0.0.1:%1/check.php").arg(unused);
    }
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(HttpRequest(url, QStringLiteral("POST"), "mingcheng=x", limits), QString());
    // Every failing peer, the 10 MB flood included, must give an empty answer within the bound
    // rather than be read or waited on to the end.
    QVERIFY2(clock.elapsed() < 5'000, qPrintable(QString::number(clock.elapsed())));
}

void TestHttpRequest::redirectsAreBounded()
{
    // Every request gets the same redirect to /again, which has no route, so it loops. With
    // maxRedirects 3, the first request plus three follows make 4 requests before the call gives
    // up with no answer.
    AnswerServer server({AnswerServer::raw("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n")});
    HttpLimits limits;
    limits.maxRedirects = 3;
    QCOMPARE(HttpRequest(server.url(), QStringLiteral("POST"), "mingcheng=x", limits), QString());
    QCOMPARE(server.requestCount(), 4);
}

void TestHttpRequest::redirectToAnotherSchemeIsRefused()
{
    AnswerServer server(
        {AnswerServer::raw("HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n")});
    // A redirect to a file URL is not followed, so only the first request reaches the server.
    QCOMPARE(HttpRequest(server.url(), QStringLiteral("POST"), "mingcheng=x"), QString());
    QCOMPARE(server.requestCount(), 1);
}

QTEST_GUILESS_MAIN(TestHttpRequest)
#include "tst_http_request.moc"
