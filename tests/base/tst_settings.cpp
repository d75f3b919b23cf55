// Catches settings that read their quirks wrongly, change a stored value by merely opening and
// closing a page, lose unknown keys or Chinese names, or decode the caption wrongly.
#include "base/ini_file.h"
#include "base/kit_colour.h"
#include "base/settings.h"
#include "base/stored_text.h"
#include "base/text_codec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks how settings text is parsed and shown, how pz.ini is loaded and saved, how the stored
// caption is decoded, and how colours are packed.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void parseInt_data();
    void parseInt();
    void secondsRoundTrip_data();
    void secondsRoundTrip();
    void checkJobs_data();
    void checkJobs();
    void missingFileGivesDefaults();
    void quirksOfOnOffKeys_data();
    void quirksOfOnOffKeys();
    void saveWritesEveryKeyAndKeepsOthers();
    void readsGbkFile();
    void storedTextDecodes();
    void kitColour_data();
    void kitColour();

private:
    // Writes the given bytes unchanged to pz.ini in the folder and returns its path; a second call
    // with the same folder overwrites the first file.
    static QString writeIni(const QTemporaryDir &dir, const QByteArray &bytes);
};

QString TestSettings::writeIni(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.path() + QStringLiteral("/pz.ini");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

void TestSettings::parseInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "30000" << 30000;
    // Parsing stops at the first character that is not a digit, and blanks and a sign before the
    // number are accepted.
    QTest::newRow("decimal stops at dot") << "2.5" << 2;
    QTest::newRow("blanks and sign") << "  -42x" << -42;
    QTest::newRow("no digits") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    // An out-of-range number is clamped to the int maximum rather than wrapping round.
    QTest::newRow("too large is clamped") << "99999999999" << std::numeric_limits<int>::max();
}

void TestSettings::parseInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(SettingsText::parseInt(text), value);
}

void TestSettings::secondsRoundTrip_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("shown");
    // Trailing zeros are dropped: 30000 ms shows as "30" and 2500 ms as "2.5".
    QTest::newRow("whole") << 30000 << "30";
    QTest::newRow("half") << 2500 << "2.5";
    QTest::newRow("milliseconds") << 1234 << "1.234";
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("under a second") << 5 << "0.005";
}

void TestSettings::secondsRoundTrip()
{
    QFETCH(int, ms);
    QFETCH(QString, shown);
    QCOMPARE(SettingsText::formatMsAsSeconds(ms), shown);
    // Showing a value and reading it back must not change it.
    QCOMPARE(SettingsText::parseSecondsAsMs(shown), ms);
    // Text that is not a number is read as 0 ms.
    QCOMPARE(SettingsText::parseSecondsAsMs(QStringLiteral("abc")), 0);
}

void TestSettings::checkJobs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("jobs");
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("sixteen") << "16" << 16;
    // Only 1 to 64 is kept; anything else, including "8x" that parseInt would read as 8, falls
    // back to 1.
    QTest::newRow("upper bound") << "64" << 64;
    QTest::newRow("above range") << "65" << 1;
    QTest::newRow("zero") << "0" << 1;
    QTest::newRow("negative") << "-4" << 1;
    QTest::newRow("not a number") << "abc" << 1;
    QTest::newRow("trailing text") << "8x" << 1;
}

void TestSettings::checkJobs()
{
    QFETCH(QString, text);
    QFETCH(int, jobs);
    QCOMPARE(SettingsText::parseCheckJobs(text), jobs);
    QTemporaryDir dir;
    Settings s;
    // The same text is also run through loadSettings, so the file path and the direct parse must
    // agree.
    loadSettings(s, writeIni(dir, ("[检测设置]\r\n检测并发数=" + text + "\r\n").toUtf8()));
    QCOMPARE(s.checkJobs.load(), jobs);
}

void TestSettings::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    Settings s;
    // Values that are not the defaults are set first, so a pass proves a missing file resets them
    // rather than leaving them as they were.
    s.checkWaitMs = 1;
    s.exportSeparator.set(QStringLiteral("|"));
    loadSettings(s, dir.path() + QStringLiteral("/pz.ini"));
    QCOMPARE(s.checkPictureSize.load(), 0);
    QCOMPARE(s.showDelay.load(), 0);
    QCOMPARE(s.checkWaitMs.load(), 30000);
    QCOMPARE(s.sizeWaitMs.load(), 20000);
    QCOMPARE(s.checkingColour.load(), 15346453);
    QCOMPARE(s.timeoutColour.load(), 13643728);
    QCOMPARE(s.failedColour.load(), 3672567);
    QCOMPARE(s.exportSeparator.get(), QStringLiteral(","));
    QCOMPARE(s.exportSuffix.get(), QStringLiteral("txt"));
    QCOMPARE(s.playerKind.load(), 0);
    QCOMPARE(s.playerPath.get(), QString());
    QCOMPARE(s.allowManyPlayers.load(), 0);
    QCOMPARE(s.checkJobs.load(), 1);
}

void TestSettings::quirksOfOnOffKeys_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("pictureSize");
    QTest::addColumn<int>("manyPlayers");
    // 检测长度 is on only for exactly "1", while 是否允许多个播放器 is off only for exactly "0"; "yes" and an
    // empty value split the two.
    QTest::newRow("1") << "1" << 1 << 1;
    QTest::newRow("0") << "0" << 0 << 0;
    QTest::newRow("yes") << "yes" << 0 << 1;
    QTest::newRow("empty") << "" << 0 << 1;
}

void TestSettings::quirksOfOnOffKeys()
{
    QFETCH(QString, value);
    QFETCH(int, pictureSize);
    QFETCH(int, manyPlayers);
    QTemporaryDir dir;
    const QString path = writeIni(
        dir,
        (QStringLiteral("[检测设置]\r\n检测长度=%1\r\n[播放设置]\r\n是否允许多个播放器=%1\r\n").arg(value)).toUtf8());
    Settings s;
    loadSettings(s, path);
    QCOMPARE(s.checkPictureSize.load(), pictureSize);
    QCOMPARE(s.allowManyPlayers.load(), manyPlayers);
}

void TestSettings::saveWritesEveryKeyAndKeepsOthers()
{
    QTemporaryDir dir;
    // The file holds a section the settings do not know about; its keep=me entry must survive the
    // save.
    const QString path = writeIni(dir, "[\xE5\x85\xB6\xE4\xBB\x96]\r\nkeep=me\r\n[导出设置]\r\n分割符=|\r\n");
    Settings s;
    loadSettings(s, path);
    QCOMPARE(s.exportSeparator.get(), QStringLiteral("|"));
    // Two values are changed, and the others are left as they were loaded, before saving.
    s.checkWaitMs = 2500;
    s.playerPath.set(QStringLiteral("/opt/播放器/player"));
    QVERIFY(saveSettings(s, path));

    IniFile ini(path);
    QVERIFY(ini.load());
    QCOMPARE(ini.value(QStringLiteral("其他"), QStringLiteral("keep"), QString()), QStringLiteral("me"));
    const QList<QPair<QString, QString>> keys{
        {QStringLiteral("检测设置"), QStringLiteral("检测长度")},
        {QStringLiteral("检测设置"), QStringLiteral("检测延迟")},
        {QStringLiteral("检测设置"), QStringLiteral("检测等待")},
        {QStringLiteral("检测设置"), QStringLiteral("长宽等待")},
        {QStringLiteral("界面配色"), QStringLiteral("默认颜色")},
        {QStringLiteral("界面配色"), QStringLiteral("检测颜色")},
        {QStringLiteral("界面配色"), QStringLiteral("有效颜色")},
        {QStringLiteral("界面配色"), QStringLiteral("超时颜色")},
        {QStringLiteral("界面配色"), QStringLiteral("失效颜色")},
        {QStringLiteral("导出设置"), QStringLiteral("分割符")},
        {QStringLiteral("导出设置"), QStringLiteral("后缀")},
        {QStringLiteral("播放设置"), QStringLiteral("播放器类型")},
        {QStringLiteral("播放设置"), QStringLiteral("播放器路径")},
        {QStringLiteral("播放设置"), QStringLiteral("是否允许多个播放器")},
    };
    // Every key must be written, even one left unchanged; the "<missing>" default tells an absent
    // key from one stored empty.
    for (const auto &[section, key] : keys)
        QVERIFY2(ini.value(section, key, QStringLiteral("<missing>")) != u"<missing>", qPrintable(key));
    // The wait is stored as whole milliseconds, "2500", not as the seconds the page shows.
    QCOMPARE(ini.value(QStringLiteral("检测设置"), QStringLiteral("检测等待"), QString()), QStringLiteral("2500"));
    QCOMPARE(ini.value(QStringLiteral("播放设置"), QStringLiteral("播放器路径"), QString()),
             QStringLiteral("/opt/播放器/player"));
    QCOMPARE(ini.value(QStringLiteral("导出设置"), QStringLiteral("分割符"), QString()), QStringLiteral("|"));
}

void TestSettings::readsGbkFile()
{
    QTemporaryDir dir;
    // The file is GBK-encoded rather than UTF-8 like the others, so the loader must read both the
    // Chinese key names and the Chinese path from GBK bytes.
    const QString path =
        writeIni(dir, TextCodec::toGbk(QStringLiteral(
                          "[检测设置]\r\n检测等待=5000\r\n[播放设置]\r\n播放器路径=D:\\播放器\\a.exe\r\n")));
    Settings s;
    loadSettings(s, path);
    QCOMPARE(s.checkWaitMs.load(), 5000);
    QCOMPARE(s.playerPath.get(), QStringLiteral("D:\\播放器\\a.exe"));
}

void TestSettings::storedTextDecodes()
{
    const QString key = QString::fromLatin1(StoredText::kCaptionKey);
    const QString plain = QStringLiteral("小枢匣 测试");
    QCOMPARE(StoredText::decode(StoredText::encode(plain, key), key), plain);
    // A wrong key, or text too short to be an encoded value, gives an empty string rather than
    // garbled text.
    QCOMPARE(StoredText::decode(StoredText::encode(plain, key), QStringLiteral("AnotherKeyOf16Ch")), QString());
    QCOMPARE(StoredText::decode(QStringLiteral("00"), key), QString());
    const QString caption = StoredText::windowCaption();
    QVERIFY(caption.contains(QStringLiteral("1.4")));
    QVERIFY(caption.startsWith(QStringLiteral("小枢匣")));
}

void TestSettings::kitColour_data()
{
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<quint32>("argb");
    // Alpha 255 is stored as 0xFE, so opaque white comes out 0xFEFFFFFF and not 0xFFFFFFFF, which
    // as a signed int is -1.
    QTest::newRow("opaque white is not -1") << quint32(0xFFFFFF) << 255 << quint32(0xFEFFFFFF);
    QTest::newRow("red moves to the ARGB red byte") << quint32(0x0000FF) << 255 << quint32(0xFEFF0000);
    QTest::newRow("menu black") << quint32(0) << 210 << quint32(0xD2000000);
    // 15346453 is 0xEA2B15; its bytes are reversed into 0x152BEA, and alpha 128 sets the top byte
    // to 0x80.
    QTest::newRow("checking colour") << quint32(15346453) << 128 << quint32(0x80152BEA);
}

void TestSettings::kitColour()
{
    QFETCH(quint32, colour);
    QFETCH(int, alpha);
    QFETCH(quint32, argb);
    // The cast compares the bit pattern whatever the signedness of the returned value.
    QCOMPARE(quint32(::kitColour(colour, alpha)), argb);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
