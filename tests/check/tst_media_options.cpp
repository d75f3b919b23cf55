// Catches a probe request that drops a source's own headers, lets a header suffix reach the
// checked address, or hands the engine option lines (or header values) it must not get.
#include "check/media_options.h"

#include <QtTest>

// Drives MediaRequestFor through one data-driven test: each row pairs a raw address and source
// option text with the checked address and the exact engine option list expected back.
class TestMediaOptions : public QObject
{
    Q_OBJECT
private slots:
    void request_data();
    void request();
};

// Expected options use the engine's colon form (":http-user-agent=…", ":http-referrer=…"), and
// where both appear the user agent comes first.
void TestMediaOptions::request_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("sourceOptions");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("plain address") << "http://h/1.m3u8"
                                   << ""
                                   << "http://h/1.m3u8" << QStringList{};
    // The option-line value is passed through whole, spaces and parentheses included.
    QTest::newRow("option lines") << "http://h/1"
                                  << "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11)\n#EXTVLCOPT:http-referrer=http://r/"
                                  << "http://h/1"
                                  << QStringList{":http-user-agent=Mozilla/5.0 (X11)", ":http-referrer=http://r/"};
    // Only the part before the bar reaches the address, so the query "?a=1" stays; suffix names
    // match in any case and "%20" is decoded to a space.
    QTest::newRow("suffix, any letter case, percent-encoded")
        << "http://h/1?a=1|user-agent=My%20UA&REFERER=http://r/"
        << ""
        << "http://h/1?a=1" << QStringList{":http-user-agent=My UA", ":http-referrer=http://r/"};
    // A lowercase "#extvlcopt" prefix is read too, yet only one user-agent option comes out: the
    // suffix value B replaces the option line's A.
    QTest::newRow("suffix wins over an option line") << "http://h/1|User-Agent=B"
                                                     << "#extvlcopt:http-user-agent=A"
                                                     << "http://h/1" << QStringList{":http-user-agent=B"};
    // Both the "referer" and "referrer" spellings of the option line map to the single
    // ":http-referrer" option.
    QTest::newRow("referer spelling of the option line") << "http://h/1"
                                                         << "#EXTVLCOPT:http-referer=http://r/"
                                                         << "http://h/1" << QStringList{":http-referrer=http://r/"};
    QTest::newRow("other option lines and headers stay out")
        << "http://h/1|Cookie=a=b&Origin=x"
        << "#EXTVLCOPT:sout=#file{dst=/tmp/"
           "x}\n#KODIPROP:inputstream=adaptive\n#EXTGRP:g\n#EXTVLCOPT:network-caching=1000"
        << "http://h/1" << QStringList{};
    // Only the header whose decoded value holds CR LF is dropped; the clean Referer in the same
    // suffix is still passed on.
    QTest::newRow("a line break in a value is refused") << "http://h/1|User-Agent=a%0D%0AX-Evil:1&Referer=http://r/"
                                                        << ""
                                                        << "http://h/1" << QStringList{":http-referrer=http://r/"};
    QTest::newRow("a bar before the scheme's :// is no suffix") << "a|b://h/1"
                                                                << ""
                                                                << "a|b://h/1" << QStringList{};
}

// QCOMPARE on the lists checks order as well as content, so an option emitted in the wrong order
// fails.
void TestMediaOptions::request()
{
    QFETCH(QString, url);
    QFETCH(QString, sourceOptions);
    QFETCH(QString, location);
    QFETCH(QStringList, options);
    const MediaRequest request = MediaRequestFor(url, sourceOptions);
    QCOMPARE(request.location, location);
    QCOMPARE(request.options, options);
}

QTEST_GUILESS_MAIN(TestMediaOptions)
#include "tst_media_options.moc"
