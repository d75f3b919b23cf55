// Catches a decoding view that eats the first character of a file without a byte-order mark,
// keeps a mark in the text, loses characters that GBK cannot hold, crashes or hangs on bytes
// that are not valid in it, or a combo box text that maps to the wrong view.
#include "import/preview_encoding.h"

#include <QStringEncoder>
#include <QtTest>

namespace {

// Encodes through the GB18030 codec, which gives the same bytes a GBK file holds for the
// characters used here, so the Ansi rows decode real GBK input.
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QByteArray utf16le(const QString &text)
{
    // Copies the string's UTF-16 code units as they sit in memory, two bytes per unit and with no
    // byte-order mark; the Unicode rows expect these bytes to be read as little-endian.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Mixes Chinese, ASCII and a CR LF line end, so a view that drops the first character, mis-decodes
// a character or loses a line end fails the row.
const QString kList = QStringLiteral("湖南卫视,http://h/1\r\nCCTV-1,http://h/2");

} // namespace

class TestPreviewEncoding : public QObject
{
    Q_OBJECT
private slots:
    void views_data();
    void views();
    void bigInputsStayWhole();
    void names();
};

void TestPreviewEncoding::views_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // The data column holds plain ints, which are cast back to PreviewEncoding before each call.
    const int ansi = int(PreviewEncoding::Ansi), utf8 = int(PreviewEncoding::Utf8),
              unicode = int(PreviewEncoding::Unicode);
    const QString emoji = QStringLiteral("😀Ελληνικά,http://h/ü");

    QTest::newRow("ansi: gbk list") << ansi << gbk(kList) << kList;
    QTest::newRow("ansi: ends at first zero byte") << ansi << QByteArray("ab\0cd", 5) << "ab";
    // The second byte of "A" in UTF-16 is zero, so the Ansi view stops after one character.
    QTest::newRow("ansi: utf-16 shows its first ascii character") << ansi << utf16le("A,http://h") << "A";
    QTest::newRow("ansi: empty") << ansi << QByteArray() << "";

    QTest::newRow("utf-8 with mark") << utf8 << QByteArray("\xEF\xBB\xBF") + kList.toUtf8() << kList;
    QTest::newRow("utf-8 without mark keeps first character") << utf8 << kList.toUtf8() << kList;
    QTest::newRow("utf-8 keeps what gbk cannot hold") << utf8 << emoji.toUtf8() << emoji;
    // Two marks then "a": only the leading mark is removed, and the second one survives as U+FEFF.
    QTest::newRow("utf-8: only the leading mark goes") << utf8
                                                       << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                                     "a")
                                                       << QString(QChar(0xFEFF)) + u'a';
    // Neither 0xFF nor 0xFE can start a UTF-8 sequence, so each becomes its own U+FFFD.
    QTest::newRow("utf-8: invalid bytes become replacement characters") << utf8
                                                                        << QByteArray("a\xFF\xFE"
                                                                                      "b")
                                                                        << QStringLiteral("a\uFFFD\uFFFDb");
    // The last two bytes begin a three-byte sequence that never finishes; the row expects two
    // U+FFFD after the "a".
    QTest::newRow("utf-8: cut sequence at the end")
        << utf8 << QByteArray("a\xE6\xB9") << QStringLiteral("a\uFFFD\uFFFD");
    QTest::newRow("utf-8: ends at a zero") << utf8 << QByteArray("ab\0cd", 5) << "ab";
    QTest::newRow("utf-8: only a mark") << utf8 << QByteArray("\xEF\xBB\xBF") << "";

    QTest::newRow("unicode with mark") << unicode << QByteArray("\xFF\xFE") + utf16le(kList) << kList;
    QTest::newRow("unicode without mark keeps first character") << unicode << utf16le(kList) << kList;
    QTest::newRow("unicode keeps what gbk cannot hold") << unicode << utf16le(emoji) << emoji;
    // Five bytes: two whole code units and a lone trailing byte, which is dropped.
    QTest::newRow("unicode: odd final byte ignored") << unicode << utf16le(QStringLiteral("湖南")) + 'x' << "湖南";
    QTest::newRow("unicode: one byte") << unicode << QByteArray("x") << "";
    QTest::newRow("unicode: ends at a zero unit")
        << unicode << utf16le(QStringLiteral("ab")) + QByteArray(2, '\0') + utf16le(QStringLiteral("c")) << "ab";
}

void TestPreviewEncoding::views()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The whole decoded string is compared, so a dropped first character, a kept mark or a lost
    // tail each fail the row.
    QCOMPARE(PreviewView(PreviewEncoding(encoding), bytes), text);
}

void TestPreviewEncoding::bigInputsStayWhole()
{
    // Binary noise without zeros and a 10 MB single line: every view gives text, none loses the
    // tail of a valid line.
    QByteArray noise(1 << 20, '\0');
    quint32 seed = 12345;
    for (char &c : noise) {
        seed = seed * 1103515245u + 12345u;
        // (seed >> 16) % 255 lands in 0..254 and the +1 shifts it to 1..255, so no byte is zero
        // and no view may stop early.
        c = char((seed >> 16) % 255 + 1);
    }
    for (const PreviewEncoding encoding : {PreviewEncoding::Ansi, PreviewEncoding::Utf8, PreviewEncoding::Unicode})
        QVERIFY(!PreviewView(encoding, noise).isEmpty());

    const QByteArray line = "湖南卫视," + QByteArray("http://h/") + QByteArray(10 * 1024 * 1024, 'a');
    const QString view = Utf8View(line);
    QCOMPARE(view.size(), 5 + 9 + 10 * 1024 * 1024);
    QVERIFY(view.startsWith(u"湖南卫视,http://h/aaa"));
    QVERIFY(view.endsWith(u"aaaa"));
}

void TestPreviewEncoding::names()
{
    // Names are matched exactly, case included, so "utf-8" and "UTF-16" both give nullopt.
    QVERIFY(PreviewEncodingFromName("ANSI") == PreviewEncoding::Ansi);
    QVERIFY(PreviewEncodingFromName("UTF-8") == PreviewEncoding::Utf8);
    QVERIFY(PreviewEncodingFromName("Unicode") == PreviewEncoding::Unicode);
    QVERIFY(PreviewEncodingFromName("utf-8") == std::nullopt);
    QVERIFY(PreviewEncodingFromName("UTF-16") == std::nullopt);
    // Each encoding's display name must map back to that same encoding.
    for (const PreviewEncoding encoding : {PreviewEncoding::Ansi, PreviewEncoding::Utf8, PreviewEncoding::Unicode})
        QVERIFY(PreviewEncodingFromName(PreviewEncodingName(encoding)) == encoding);
}

QTEST_GUILESS_MAIN(TestPreviewEncoding)
#include "tst_preview_encoding.moc"
