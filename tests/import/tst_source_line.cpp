// Catches a line parser that cuts the scheme off an address ("h" + "ttps"), refuses bare rtp://,
// udp:// or mms:// lines, keeps commas or blanks where they must go, or a line cutter that
// treats LF-only or CR-only lists as one line.
#include "import/source_line.h"

#include <QtTest>

class TestSourceLine : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void lines_data();
    void lines();
    void walkStopsWhenAsked();
};

void TestSourceLine::parse_data()
{
    // Each row gives a line, whether the parser accepts it and, when it does, the name and address
    // it must split the line into.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");

    // The worked examples, with the rows the scheme rule changes.
    QTest::newRow("comma") << "CCTV-1,http://h/1.m3u8" << true << "CCTV-1"
                           << "http://h/1.m3u8";
    QTest::newRow("chinese name") << "湖南卫视,rtmp://h/live" << true << "湖南卫视"
                                  << "rtmp://h/live";
    // Blanks stay in the name, trailing space included, but are removed from the address, so "a b"
    // becomes "ab".
    QTest::newRow("blanks kept in name, dropped from url") << "CCTV 1 http://h/a b" << true << "CCTV 1 "
                                                           << "http://h/ab";
    QTest::newRow("three-letter scheme after comma") << "CCTV-2,mms://h/x" << true << "CCTV-2"
                                                     << "mms://h/x";
    // Commas are removed from both parts: "A,B" gives the name "AB" and "1,2" in the address gives
    // "12".
    QTest::newRow("commas everywhere") << "A,B,http://h/1,2" << true << "AB"
                                       << "http://h/12";
    QTest::newRow("https keeps its h") << "CCTV-3,https://h/x" << true << "CCTV-3"
                                       << "https://h/x";
    QTest::newRow("tab kept in name") << "CCTV-4\thttp://h/x" << true << "CCTV-4\t"
                                      << "http://h/x";
    // A line that starts with its address is accepted with an empty name.
    QTest::newRow("bare url") << "http://h/only" << true << ""
                              << "http://h/only";
    QTest::newRow("bare mms") << "mms://h/x" << true << ""
                              << "mms://h/x";
    // A line with no "://" separator is refused; here that is a group heading and an M3U tag.
    QTest::newRow("group heading") << "央视频道,#group#" << false << ""
                                   << "";
    QTest::newRow("m3u tag") << "#EXTINF:-1,CCTV-1" << false << ""
                             << "";
    QTest::newRow("empty") << "" << false << ""
                           << "";

    // Where the address begins.
    QTest::newRow("name runs into scheme") << "CCTV1http://h/x" << true << "CCTV1"
                                           << "http://h/x";
    QTest::newRow("chinese runs into rtp") << "湖南卫视rtp://h" << true << "湖南卫视"
                                           << "rtp://h";
    QTest::newRow("bare rtp") << "rtp://239.0.0.1:5000" << true << ""
                              << "rtp://239.0.0.1:5000";
    QTest::newRow("bare udp with @") << "udp://@239.1.1.1:1234" << true << ""
                                     << "udp://@239.1.1.1:1234";
    // The row expects the longest known scheme ending at the separator, "rtmps", to start the
    // address.
    QTest::newRow("longest known scheme wins") << "台rtmps://h/x" << true << "台"
                                               << "rtmps://h/x";
    QTest::newRow("name ending in letters before https") << "BTVhttps://h/x" << true << "BTV"
                                                         << "https://h/x";
    QTest::newRow("scheme letter case") << "CCTV-5,HTTP://H/X" << true << "CCTV-5"
                                        << "HTTP://H/X";
    QTest::newRow("p2p") << "凤凰 p2p://h/1" << true << "凤凰 "
                         << "p2p://h/1";
    // A scheme that is not known takes the whole run of letters, digits, '-', '.' and '+' before
    // "://", stopping at the comma.
    QTest::newRow("unknown scheme takes the run") << "电影,x-my.tv+1://h" << true << "电影"
                                                  << "x-my.tv+1://h";
    QTest::newRow("unknown scheme after blank") << "电影 foo://h" << true << "电影 "
                                                << "foo://h";
    // The next three rows are refused because the characters before "://" are nothing, only digits
    // or only Chinese.
    QTest::newRow("no scheme before separator") << "央视,://h/x" << false << ""
                                                << "";
    QTest::newRow("only digits before separator") << "央视,123://h/x" << false << ""
                                                  << "";
    QTest::newRow("chinese before separator") << "央视://h/x" << false << ""
                                              << "";
    // Only the first "://" marks the address; the later one stays inside it, and the blank is
    // still dropped.
    QTest::newRow("only the first separator counts") << "X,http://a/b?u=rtmp://c d" << true << "X"
                                                     << "http://a/b?u=rtmp://cd";
    // "http:/" has a single slash, so the line has no separator and is refused.
    QTest::newRow("no separator") << "CCTV-1 http:/h/x" << false << ""
                                  << "";
    QTest::newRow("emoji and other scripts kept") << "😀Ελληνικά,http://h/😀" << true << "😀Ελληνικά"
                                                  << "http://h/😀";
    // The parser does not split at a lone LF; the LF stays in the name.
    QTest::newRow("lone LF stays in name") << "A\nB,http://h" << true << "A\nB"
                                           << "http://h";
}

void TestSourceLine::parse()
{
    QFETCH(QString, line);
    QFETCH(bool, accepted);
    QFETCH(QString, name);
    QFETCH(QString, url);

    const SourceLine result = ParseSourceLine(line);
    QCOMPARE(result.accepted, accepted);
    // Rejected rows are checked only for the flag; their name and address are not compared.
    if (accepted) {
        QCOMPARE(result.name, name);
        QCOMPARE(result.url, url);
    }
}

void TestSourceLine::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << "" << QStringList();
    // A line end at the very end of the text does not produce a trailing empty line.
    QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("LF alone") << "a\nb\nc" << QStringList{"a", "b", "c"};
    QTest::newRow("CR alone") << "a\rb\r" << QStringList{"a", "b"};
    QTest::newRow("mixed") << "a\r\nb\nc\rd" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("adjacent ends give empty lines") << "a\r\n\r\nb\n\nc" << QStringList{"a", "", "b", "", "c"};
    // LF followed by CR counts as two line ends with an empty line between them, whereas CR
    // followed by LF is one.
    QTest::newRow("LF CR is two ends") << "a\n\rb" << QStringList{"a", "", "b"};
    // Two CR LF pairs give two empty lines, not three.
    QTest::newRow("only ends") << "\r\n\r\n" << QStringList{"", ""};
    QTest::newRow("no end") << "abc" << QStringList{"abc"};
    QTest::newRow("chinese") << "湖南\r\n卫视" << QStringList{"湖南", "卫视"};
}

void TestSourceLine::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);

    QStringList seen;
    // Returning true keeps the walk going; each line view is copied into a string before it is
    // kept.
    ForEachSourceLine(text, [&](QStringView line) {
        seen << line.toString();
        return true;
    });
    QCOMPARE(seen, lines);
}

void TestSourceLine::walkStopsWhenAsked()
{
    QStringList seen;
    ForEachSourceLine(u"a\nb\nc", [&](QStringView line) {
        seen << line.toString();
        // Returns true after "a" (one line seen) and false after "b" (two seen), so "c" must never
        // reach the callback.
        return seen.size() < 2;
    });
    QCOMPARE(seen, (QStringList{"a", "b"}));
}

QTEST_GUILESS_MAIN(TestSourceLine)
#include "tst_source_line.moc"
