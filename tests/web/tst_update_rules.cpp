// Catches an answer read wrongly (a wrong field, a block not cut at the first "{{" and next "}}",
// a version compared as text or in double precision), a download link opened with a doubled or
// missing scheme, a form value encoded wrongly, and an answer decoded in the wrong charset.
#include "base/text_codec.h"
#include "web/http_request.h"
#include "web/update_answer.h"
#include "web/url_encode.h"

#include <QtTest>

using Kind = UpdateAnswer::Kind;

class TestUpdateRules : public QObject
{
    Q_OBJECT
private slots:
    void parsesAnswers_data();
    void parsesAnswers();
    void comparesVersionsInSinglePrecision_data();
    void comparesVersionsInSinglePrecision();
    void storesExtraOnlyWhenGiven();
    void pageAddressGetsOneScheme_data();
    void pageAddressGetsOneScheme();
    void encodesFormValues_data();
    void encodesFormValues();
    void decodesByCharsetMark_data();
    void decodesByCharsetMark();
    void requestUrlKeepsGivenScheme_data();
    void requestUrlKeepsGivenScheme();
};

// Fields are split on ",," inside the block; the version is the fourth, the link the fifth, the
// hint the sixth and the extra the seventh, and only the third decides whether to quit.
void TestUpdateRules::parsesAnswers_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("extra");

    // Kinds are stored as int because the data columns are typed as int.
    const auto ok = int(Kind::Understood);
    QTest::newRow("nine fields") << "{{a,,b,,0,,1.4,,p,,h,,x,,c,,d}}" << ok << "1.4"
                                 << "p"
                                 << "h"
                                 << "x";
    // Text before the block and a stray "}}" after it are ignored; the seventh field is empty
    // here, so extra is "".
    QTest::newRow("text around the block")
        << "<html>ok {{a,,b,,2,,1.5,,www.x.cn/d,,新版,,,,c,,d}} tail }}" << ok << "1.5"
        << "www.x.cn/d"
        << "新版"
        << "";
    // Only the first block counts; the second, with version 9, is never read.
    QTest::newRow("first open and next close")
        << "x{{a,,b,,0,,1.6,,l,,h,,e,,c,,d}}{{q,,q,,q,,9,,q,,q,,q,,q,,q}}" << ok << "1.6"
        << "l"
        << "h"
        << "e";
    // Sixteen commas make eight separators, so nine empty fields still count as a well-formed
    // answer.
    QTest::newRow("empty fields still nine") << "{{,,,,,,,,,,,,,,,,}}" << ok << ""
                                             << ""
                                             << ""
                                             << "";
    QTest::newRow("no block") << "<html>nothing here</html>" << int(Kind::NoBlock) << ""
                              << ""
                              << ""
                              << "";
    QTest::newRow("no answer") << "" << int(Kind::NoBlock) << ""
                               << ""
                               << ""
                               << "";
    // Without a closing "}}" there is no block at all, not a short one.
    QTest::newRow("block never closed") << "{{a,,b,,0,,1.5,,p,,h,,x,,c,,d" << int(Kind::NoBlock) << ""
                                        << ""
                                        << ""
                                        << "";
    // An empty block counts as no block rather than as a single field.
    QTest::newRow("empty block") << "{{}}" << int(Kind::NoBlock) << ""
                                 << ""
                                 << ""
                                 << "";
    // With a wrong field count nothing is kept: every field comes back empty.
    QTest::newRow("eight fields") << "{{a,,b,,0,,1.5,,p,,h,,x,,c}}" << int(Kind::BadFieldCount) << ""
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("ten fields") << "{{a,,b,,0,,1.5,,p,,h,,x,,c,,d,,e}}" << int(Kind::BadFieldCount) << ""
                                << ""
                                << ""
                                << "";
    // Quit leaves version, link, hint and extra empty.
    QTest::newRow("field 3 ends the program") << "{{a,,b,,1,,1.5,,p,,h,,x,,c,,d}}" << int(Kind::Quit) << ""
                                              << ""
                                              << ""
                                              << "";
    // The third field is compared untrimmed, so " 1" is a plain answer and its fields are read.
    QTest::newRow("field 3 with a blank is no end") << "{{a,,b,, 1,,1.5,,p,,h,,x,,c,,d}}" << ok << "1.5"
                                                    << "p"
                                                    << "h"
                                                    << "x";
}

void TestUpdateRules::parsesAnswers()
{
    QFETCH(QString, body);
    QFETCH(int, kind);
    const UpdateAnswer answer = UpdateRules::parseAnswer(body);
    // Cast to int to match the column type.
    QCOMPARE(int(answer.kind), kind);
    QTEST(answer.version, "version");
    QTEST(answer.link, "link");
    QTEST(answer.hint, "hint");
    QTEST(answer.extra, "extra");
}

// The rows imply the running version reads as 1.4; a version is newer only when it is greater as a
// single-precision float.
void TestUpdateRules::comparesVersionsInSinglePrecision_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("newer");
    QTest::newRow("equal") << "1.4" << false;
    QTest::newRow("equal with zeros") << "1.40000" << false;
    // As a float, 1.40000001 rounds to the same value as 1.4 (float spacing near 1.4 is about
    // 1.2e-7), so it is not newer, though as doubles it would be.
    QTest::newRow("double-only difference") << "1.40000001" << false;
    QTest::newRow("1.41") << "1.41" << true;
    QTest::newRow("1.5") << "1.5" << true;
    QTest::newRow("1.39") << "1.39" << false;
    // "1.10" is read as the decimal 1.1, below 1.4, not as minor version 10.
    QTest::newRow("1.10 is not above 1.4") << "1.10" << false;
    QTest::newRow("2") << "2" << true;
    // Text that does not parse as a number is never newer.
    QTest::newRow("not a number") << "new" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUpdateRules::comparesVersionsInSinglePrecision()
{
    QFETCH(QString, version);
    QTEST(UpdateRules::isNewerVersion(version), "newer");
}

// The second answer has an empty seventh field, so version, link and hint are replaced while the
// earlier extra "x1" is kept.
void TestUpdateRules::storesExtraOnlyWhenGiven()
{
    UpdateInfo info;
    UpdateRules::store(info, UpdateRules::parseAnswer("{{a,,b,,0,,1.5,,p1,,h1,,x1,,c,,d}}"));
    UpdateRules::store(info, UpdateRules::parseAnswer("{{a,,b,,0,,1.6,,p2,,h2,,,,c,,d}}"));
    QCOMPARE(info.version, "1.6");
    QCOMPARE(info.link, "p2");
    QCOMPARE(info.hint, "h2");
    QCOMPARE(info.extra, "x1");
}

void TestUpdateRules::pageAddressGetsOneScheme_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("address");
    QTest::newRow("no scheme") << "www.example.cn/down.html"
                               << "http://www.example.cn/down.html";
    QTest::newRow("with http") << "http://www.example.cn/down.html"
                               << "http://www.example.cn/down.html";
    QTest::newRow("upper-case http") << "HTTP://www.example.cn/"
                                     << "http://www.example.cn/";
    QTest::newRow("doubled http") << "http://http://www.example.cn/"
                                  << "http://www.example.cn/";
    QTest::newRow("https kept") << "https://www.example.cn/d?x=http://y"
                                << "https://www.example.cn/d?x=http://y";
    QTest::newRow("blanks around") << "  www.example.cn  "
                                   << "http://www.example.cn";
    QTest::newRow("empty opens nothing") << ""
                                         << "";
    // A bare scheme has no host, so it opens nothing, like an empty link.
    QTest::newRow("only the scheme opens nothing") << "http://"
                                                   << "";
}

void TestUpdateRules::pageAddressGetsOneScheme()
{
    QFETCH(QString, link);
    QTEST(UpdateRules::updatePageAddress(link), "address");
}

// Only ASCII letters, digits, '-' and '.' stay as they are; every other UTF-8 byte becomes '%' and
// two upper-case hex digits.
void TestUpdateRules::encodesFormValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("letters and digits") << "abcXYZ019"
                                        << "abcXYZ019";
    QTest::newRow("dash and dot kept") << "a-b.c"
                                       << "a-b.c";
    // A blank becomes "%20", not '+'.
    QTest::newRow("blank") << "a b"
                           << "a%20b";
    // '_' and '~' are encoded too, unlike RFC 3986's unreserved set.
    QTest::newRow("other marks") << "_~+&="
                                 << "%5F%7E%2B%26%3D";
    // Three characters give nine UTF-8 bytes, each encoded on its own.
    QTest::newRow("Chinese, each byte") << "小枢匣"
                                        << "%E5%B0%8F%E6%9E%A2%E5%8C%A3";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUpdateRules::encodesFormValues()
{
    QFETCH(QString, text);
    QTEST(UrlEncode(text), "encoded");
}

// The body is decoded as UTF-8 when the headers name that charset in any case, or when a
// lower-case "utf-8" starts early enough in the body; otherwise it is decoded as GBK.
void TestUpdateRules::decodesByCharsetMark_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QString>("text");
    const QString chinese = QStringLiteral("新版本");
    const QByteArray utf8 = chinese.toUtf8();
    const QByteArray gbk = TextCodec::toGbk(chinese);
    QTest::newRow("gbk without a mark") << gbk << QByteArray("Content-Type: text/html\r\n") << chinese;
    QTest::newRow("utf-8 named in the headers, any case")
        << utf8 << QByteArray("Content-Type: text/html; charset=UTF-8\r\n") << chinese;
    QTest::newRow("utf-8 in the body's head") << QByteArray("<meta charset=utf-8>") + utf8 << QByteArray()
                                              << QStringLiteral("<meta charset=utf-8>") + chinese;
    // With 498 leading spaces the mark starts at zero-based offset 498 and still counts; with 499
    // it starts at offset 499 and the body falls back to GBK.
    const QByteArray at499 = QByteArray(498, ' ') + "utf-8" + utf8;
    QTest::newRow("mark starting at byte 499") << at499 << QByteArray() << QString::fromUtf8(at499);
    const QByteArray at500 = QByteArray(499, ' ') + "utf-8" + utf8;
    QTest::newRow("mark starting at byte 500 is too late") << at500 << QByteArray() << TextCodec::fromGbk(at500);
    const QByteArray upper = QByteArray("UTF-8 ") + utf8;
    // The body search is case-sensitive, unlike the header check, so "UTF-8" there is decoded as
    // GBK.
    QTest::newRow("upper-case mark in the body does not count") << upper << QByteArray() << TextCodec::fromGbk(upper);
}

void TestUpdateRules::decodesByCharsetMark()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, headers);
    QTEST(decodeAnswerBody(body, headers), "text");
}

void TestUpdateRules::requestUrlKeepsGivenScheme_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("requested");
    QTest::newRow("http") << "http://127.0.0.1:8080/a.php?x=1"
                          << "http://127.0.0.1:8080/a.php?x=1";
    QTest::newRow("https") << "HTTPS://host/a"
                           << "HTTPS://host/a";
    QTest::newRow("no scheme") << "host/a"
                               << "http://host/a";
}

void TestUpdateRules::requestUrlKeepsGivenScheme()
{
    QFETCH(QString, url);
    QTEST(requestUrl(url), "requested");
}

QTEST_GUILESS_MAIN(TestUpdateRules)
#include "tst_update_rules.moc"
