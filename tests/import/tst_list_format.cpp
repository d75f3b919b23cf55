// Catches playlist readers that lose or mangle what a list says: a name cut at a comma inside
// quotes, an attribute address taken as a source, a group or option line given to the wrong
// entry, addresses split inside a URL, notes left in the checked address, a list read in the
// wrong format.
#include "import/list_format.h"

#include <QtTest>

namespace {

// One entry as "name | url | group | attributes | options | note", so a table row reads as the
// list it describes and a mismatch shows the whole entry.
QString show(const ListEntry &entry)
{
    // Empty fields still take a slot, so an entry with no options and no note ends in " |  | ".
    // That keeps every expected string at six fields.
    return QStringList{entry.name, entry.url, entry.group, entry.attributes, entry.options, entry.note}.join(
        QStringLiteral(" | "));
}

// The entries keep the reader's order, so the QStringList comparison also checks their order and
// count.
QStringList show(const std::vector<ListEntry> &entries)
{
    QStringList shown;
    for (const ListEntry &entry : entries)
        shown << show(entry);
    return shown;
}

} // namespace

class TestListFormat : public QObject
{
    Q_OBJECT
private slots:
    void m3uEntries_data();
    void m3uEntries();
    void m3uAttributes_data();
    void m3uAttributes();
    void tvBoxEntries_data();
    void tvBoxEntries();
    void formatIsRecognised_data();
    void formatIsRecognised();
    void walkStopsWhenAsked();
};

// The name is the text after the first comma that lies outside quotes. The attributes keep the
// rest of the header, starting at the duration. The group comes from group-title.
void TestListFormat::m3uEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("name, attributes and group")
        << "#EXTM3U\n#EXTINF:-1 tvg-id=\"c1\" tvg-logo=\"http://l/1.png\" group-title=\"央视\",CCTV-1 综合\n"
           "http://h/1.m3u8\n"
        << QStringList{"CCTV-1 综合 | http://h/1.m3u8 | 央视 | -1 tvg-id=\"c1\" tvg-logo=\"http://l/1.png\" "
                       "group-title=\"央视\" |  | "};
    QTest::newRow("comma inside quotes belongs to the attribute")
        << "#EXTM3U\n#EXTINF:-1 tvg-name=\"A,B\" group-title=\"g, h\",Name, with comma\nhttp://h/a\n"
        << QStringList{"Name, with comma | http://h/a | g, h | -1 tvg-name=\"A,B\" group-title=\"g, h\" |  | "};
    QTest::newRow("single quotes and other letter case")
        << "#EXTM3U\n#EXTINF:-1 TVG-LOGO='x.png' Group-Title='体育',体育台\nhttp://h/s\n"
        << QStringList{"体育台 | http://h/s | 体育 | -1 TVG-LOGO='x.png' Group-Title='体育' |  | "};
    QTest::newRow("apostrophe in a bare word is no quote")
        << "#EXTM3U\n#EXTINF:-1 tvg-name=Bob's,Bob's TV\nhttp://h/b\n"
        << QStringList{"Bob's TV | http://h/b |  | -1 tvg-name=Bob's |  | "};
    // An address with no EXTINF before it still becomes an entry, with an empty name and empty
    // attributes. "#EXTINF:-1," gives an empty name but keeps "-1" as its attributes.
    QTest::newRow("missing name and missing EXTINF")
        << "#EXTM3U\n#EXTINF:-1 tvg-id=\"x\"\nhttp://h/1\nhttp://h/2\n#EXTINF:-1,\nhttp://h/3\n"
        << QStringList{" | http://h/1 |  | -1 tvg-id=\"x\" |  | ", " | http://h/2 |  |  |  | ",
                       " | http://h/3 |  | -1 |  | "};
    // A lone CR also ends a line, the BOM is dropped, and blanks around the name and around the
    // address are trimmed.
    QTest::newRow("CRLF, BOM and blanks around")
        << "\uFEFF#EXTM3U\r\n\r\n#EXTINF:-1 , A \r\n  http://h/a  \r\n#EXTINF:-1,B\rhttp://h/b"
        << QStringList{"A | http://h/a |  | -1 |  | ", "B | http://h/b |  | -1 |  | "};
    // A header attribute and a comment line both contain "://", yet neither becomes a source. Only
    // the bare address line does.
    QTest::newRow("attribute holding :// is no source")
        << "#EXTM3U x-tvg-url=\"http://epg/e.xml\"\n#EXTINF:-1 tvg-logo=\"http://logo/x.png\",X\n"
           "# a remark with http://nowhere/\nhttp://h/x\n"
        << QStringList{"X | http://h/x |  | -1 tvg-logo=\"http://logo/x.png\" |  | "};
    // Option lines collect from the last entry's address onward, whether they come before or after
    // EXTINF. They are joined with newlines in file order and belong to the next address only, so
    // "Next" gets none.
    QTest::newRow("option lines before and after EXTINF")
        << "#EXTM3U\n#KODIPROP:inputstream=inputstream.adaptive\n#EXTINF:-1,Opt\n"
           "#EXTVLCOPT:http-user-agent=Mozilla/5.0\n#EXTVLCOPT:http-referrer=http://r/\nhttp://h/o\n"
           "#EXTINF:-1,Next\nhttp://h/n\n"
        << QStringList{"Opt | http://h/o |  | -1 | #KODIPROP:inputstream=inputstream.adaptive\n"
                       "#EXTVLCOPT:http-user-agent=Mozilla/5.0\n#EXTVLCOPT:http-referrer=http://r/ | ",
                       "Next | http://h/n |  | -1 |  | "};
    // An EXTGRP line is always kept among the options. It supplies the group only when the header
    // has no group-title, so B keeps "G" while its EXTGRP line stays in its options.
    QTest::newRow("EXTGRP gives the group when no group-title does")
        << "#EXTM3U\n#EXTINF:-1,A\n#EXTGRP:新闻\nhttp://h/a\n#EXTINF:-1 group-title=\"G\",B\n#EXTGRP:other\n"
           "http://h/b\n#EXTINF:-1,C\nhttp://h/c\n"
        << QStringList{"A | http://h/a | 新闻 | -1 | #EXTGRP:新闻 | ",
                       "B | http://h/b | G | -1 group-title=\"G\" | #EXTGRP:other | ", "C | http://h/c |  | -1 |  | "};
    QTest::newRow("address with header suffix kept whole")
        << "#EXTM3U\n#EXTINF:-1,H\nhttp://h/x?a=1|User-Agent=UA&Referer=http://r/\n"
        << QStringList{"H | http://h/x?a=1|User-Agent=UA&Referer=http://r/ |  | -1 |  | "};
    // Without an EXTINF, a line is split like a plain list, on a comma or at the start of the
    // address. The blank before the address stays in the name, which shows as two blanks before
    // the bar. After an EXTINF, the next line is the whole address, comma included.
    QTest::newRow("a line in the plain form without EXTINF reads as the plain list does")
        << "#EXTM3U\n中央一台,http://h/1\n湖南卫视 rtmp://h/2\n#EXTINF:-1,Kept,whole\nhttp://h/3, x\n"
        << QStringList{"中央一台 | http://h/1 |  |  |  | ", "湖南卫视  | rtmp://h/2 |  |  |  | ",
                       "Kept,whole | http://h/3, x |  | -1 |  | "};
    // A line without an address is skipped, and the pending EXTINF goes to the next real address.
    QTest::newRow("text without an address is passed over") << "#EXTM3U\n#EXTINF:-1,A\nnot an address\nhttp://h/a\n"
                                                            << QStringList{"A | http://h/a |  | -1 |  | "};
    // An EXTINF that never reaches an address produces no entry.
    QTest::newRow("entry cut off before its address") << "#EXTM3U\n#EXTINF:-1,Lost\n" << QStringList{};
}

void TestListFormat::m3uEntries()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QCOMPARE(show(ParseM3u(text)), entries);
}

// Pairs are expected in header order, with the surrounding quotes removed. A quote of the other
// kind stays inside the value. An empty quoted value gives "d=", and the leading duration is never
// a pair.
void TestListFormat::m3uAttributes_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("pairs");
    QTest::newRow("quotes of both kinds and bare")
        << "-1 a=\"1 2\" b='x\"y' c=bare d=\"\"" << QStringList{"a=1 2", "b=x\"y", "c=bare", "d="};
    QTest::newRow("duration alone") << "-1" << QStringList{};
    // A quote that never closes takes everything to the end of the header as the value.
    QTest::newRow("unterminated quote runs to the end") << "-1 a=\"open" << QStringList{"a=open"};
}

void TestListFormat::m3uAttributes()
{
    QFETCH(QString, header);
    QFETCH(QStringList, pairs);
    QStringList shown;
    for (const auto &[key, value] : M3uAttributes(header))
        shown << key + u'=' + value;
    QCOMPARE(shown, pairs);
    // Keys match regardless of letter case.
    QCOMPARE(M3uAttribute(u"-1 Group-Title=\"G\"", u"group-title"), QStringLiteral("G"));
    // A missing key yields a null string, while a key present with an empty value yields an empty
    // but non-null one. Callers can therefore tell "no group" apart from "blank group".
    QVERIFY(M3uAttribute(u"-1 tvg-id=\"G\"", u"group-title").isNull());
    QVERIFY(!M3uAttribute(u"-1 group-title=\"\"", u"group-title").isNull());
}

// A line ending in ",#genre#" opens a group for every following line until the next such line. A
// blank line does not close the group.
void TestListFormat::tvBoxEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("groups open with genre lines")
        << "央视频道,#genre#\nCCTV1,http://a/1\nCCTV2,http://a/2\n\n卫视频道,#genre#\n湖南卫视,http://a/3\n"
        << QStringList{"CCTV1 | http://a/1 | 央视频道 |  |  | ", "CCTV2 | http://a/2 | 央视频道 |  |  | ",
                       "湖南卫视 | http://a/3 | 卫视频道 |  |  | "};
    // Each '#'-separated address on a line becomes its own entry with the same name and group,
    // kept in line order.
    QTest::newRow("one source per address")
        << "g,#genre#\nCCTV1,http://a/1#http://b/1#rtmp://c/1\n"
        << QStringList{"CCTV1 | http://a/1 | g |  |  | ", "CCTV1 | http://b/1 | g |  |  | ",
                       "CCTV1 | rtmp://c/1 | g |  |  | "};
    QTest::newRow("# inside an address does not split it")
        << "A,http://a/x#frag#9://#http://b/y\n"
        << QStringList{"A | http://a/x#frag#9:// |  |  |  | ", "A | http://b/y |  |  |  | "};
    // A '$' splits a note off the address. Blanks around the note are trimmed, and a trailing '$'
    // leaves an empty note and a clean address.
    QTest::newRow("notes kept apart from the address")
        << "A,http://a/1$线路1#http://b/2 $ 高清 \nB,http://b/3$\n"
        << QStringList{"A | http://a/1 |  |  |  | 线路1", "A | http://b/2 |  |  |  | 高清",
                       "B | http://b/3 |  |  |  | "};
    // A full-width comma works as the separator both in genre lines and in entry lines.
    QTest::newRow("full-width commas") << "卫视频道，#genre#\n湖南卫视，http://h/1\n"
                                       << QStringList{"湖南卫视 | http://h/1 | 卫视频道 |  |  | "};
    QTest::newRow("groups with blanks") << "  央视 频道 , #genre#  \n CCTV 1 , http://a/1 \n"
                                        << QStringList{"CCTV 1 | http://a/1 | 央视 频道 |  |  | "};
    // The genre marker matches regardless of letter case, and the BOM and CRLF are handled. "Top"
    // comes before any genre line and so has no group. A text line with no address yields nothing.
    QTest::newRow("lines before the first group have none; lines without address are passed over")
        << "\uFEFFTop,http://t/1\r\n说明文字\r\n新闻,#GENRE#\r\nN,http://n/1\r\n"
        << QStringList{"Top | http://t/1 |  |  |  | ", "N | http://n/1 | 新闻 |  |  | "};
    // A line with no comma is split where the address starts, as in the plain form.
    QTest::newRow("a line in the plain form") << "g,#genre#\nCCTV5http://a/5\n"
                                              << QStringList{"CCTV5 | http://a/5 | g |  |  | "};
}

void TestListFormat::tvBoxEntries()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QCOMPARE(show(ParseTvBox(text)), entries);
}

// The expected format is M3u only when #EXTM3U is the first non-blank text, after any BOM.
// Otherwise any genre line with a comma of either width means TvBox, and everything else, the
// empty text included, is Text.
void TestListFormat::formatIsRecognised_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ListFormat>("format");
    QTest::newRow("EXTM3U first") << "\n  #EXTM3U\n#EXTINF:-1,A\nhttp://a\n" << ListFormat::M3u;
    QTest::newRow("EXTM3U after a BOM") << "\uFEFF#EXTM3U\r\nhttp://a\r\n" << ListFormat::M3u;
    QTest::newRow("EXTM3U not first is plain") << "A,http://a\n#EXTM3U\n" << ListFormat::Text;
    QTest::newRow("genre line") << "A,http://a\n央视,#genre#\n" << ListFormat::TvBox;
    QTest::newRow("full-width genre line") << "央视，#genre#\n" << ListFormat::TvBox;
    QTest::newRow("plain list") << "CCTV1,http://a/1\nCCTV2 http://a/2\n" << ListFormat::Text;
    QTest::newRow("genre without comma is plain") << "央视#genre#\nA,http://a\n" << ListFormat::Text;
    QTest::newRow("empty") << "" << ListFormat::Text;
}

void TestListFormat::formatIsRecognised()
{
    QFETCH(QString, text);
    QFETCH(ListFormat, format);
    QCOMPARE(DetectListFormat(text), format);
}

// The callback's return value decides whether the walk goes on. Returning false on the second
// source stops the TVBox walk, though the line holds three sources. The M3U walk stops after its
// first entry.
void TestListFormat::walkStopsWhenAsked()
{
    int seen = 0;
    ForEachTvBoxEntry(u"A,http://a/1#http://a/2#http://a/3", [&seen](ListEntry &) { return ++seen < 2; });
    QCOMPARE(seen, 2);
    seen = 0;
    ForEachM3uEntry(u"#EXTM3U\nhttp://a/1\nhttp://a/2\n", [&seen](ListEntry &) { return ++seen < 1; });
    QCOMPARE(seen, 1);
}

QTEST_GUILESS_MAIN(TestListFormat)
#include "tst_list_format.moc"
