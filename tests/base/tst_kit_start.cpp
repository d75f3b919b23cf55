// Catches Qt's own dialogs left in English (or in the wrong script), and a default font without
// Chinese glyphs or of another size.
#include "base/ui/dialog_prompts.h"
#include "base/ui/kit_start.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Checks the startup kit: which locale the program runs in, that Qt's own dialog texts come out in
// Chinese, and which font family is chosen and whether it can draw Chinese.
class TestKitStart : public QObject
{
    Q_OBJECT
private slots:
    void programLocale_data();
    void programLocale();
    void qtTextsAreChinese();
    void fontFamily_data();
    void fontFamily();
    void defaultFontDrawsChinese();
};

// The rows expect Taiwan, Hong Kong and a locale that names the traditional script to give zh_TW,
// and every other row, Chinese or not, to give zh_CN.
void TestKitStart::programLocale_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English system") << "en_US"
                                    << "zh_CN";
    QTest::newRow("C locale") << "C"
                              << "zh_CN";
    QTest::newRow("mainland") << "zh_CN"
                              << "zh_CN";
    QTest::newRow("Singapore") << "zh_SG"
                               << "zh_CN";
    QTest::newRow("Taiwan") << "zh_TW"
                            << "zh_TW";
    QTest::newRow("Hong Kong") << "zh_HK"
                               << "zh_TW";
    // The traditional script outweighs the mainland territory here, so the choice cannot rest on
    // the territory alone.
    QTest::newRow("traditional script named") << "zh_Hant_CN"
                                              << "zh_TW";
}

void TestKitStart::programLocale()
{
    QFETCH(QString, system);
    QFETCH(QString, expected);
    // Only name() is compared, so the check covers language and territory and nothing else the
    // returned QLocale carries.
    QCOMPARE(KitStart::programLocale(QLocale(system)).name(), expected);
}

void TestKitStart::qtTextsAreChinese()
{
    QString error;
    // An English system is passed in, yet the default locale must be zh_CN afterwards, so
    // installing the translations also has to leave the program-wide locale set.
    QVERIFY2(KitStart::installQtTranslations(QLocale("en_US"), &error), qPrintable(error));
    QCOMPARE(QLocale().name(), QString("zh_CN"));
    QApplication::setFont(KitStart::defaultFont());
    // The open dialog as the program shows it: caption, labels and buttons.
    QStringList labels, captions;
    QString title;
    // askOpenFileName blocks in the dialog's own event loop, so this zero-delay timer is what runs
    // inside that loop to read the dialog and close it; when the active modal widget is not a
    // QFileDialog the lists stay empty and the checks below print what they got.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            labels << label->text();
        if (const auto *buttons = dialog->findChild<QDialogButtonBox *>()) {
            for (const QAbstractButton *b : buttons->buttons())
                captions << b->text();
        }
        // Setting SHUXIA_SHOT_DIR also saves a picture of the dialog for a person to look at;
        // without it nothing is written.
        const QString shots = qEnvironmentVariable("SHUXIA_SHOT_DIR");
        if (!shots.isEmpty())
            dialog->grab().save(shots + "/open-dialog.png");
        // Rejecting makes askOpenFileName return an empty string, which the next line checks.
        dialog->reject();
    });
    DialogPrompts prompts;
    QVERIFY(prompts.askOpenFileName(QString(), "文本文件|*.txt;*.tv", QDir::tempPath()).isEmpty());
    QCOMPARE(title, QString("打开")); // Qt's "Open" when the caller gives no caption
    QVERIFY2(labels.contains("查找范围：") && labels.contains("文件类型："), qPrintable(labels.join('|')));
    QVERIFY2(captions.contains("取消"), qPrintable(captions.join('|')));
    // The Open button may carry the &O mnemonic or not; either caption is accepted.
    QVERIFY2(captions.contains("打开(&O)") || captions.contains("打开"), qPrintable(captions.join('|')));
    // Message boxes and the input box take their buttons from here.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QString("取消"));
    // Only the start is compared, so text after 是 does not fail the check.
    QVERIFY(box.button(QDialogButtonBox::Yes)->text().startsWith("是"));
}

// The rows expect a Song face under either of its names to beat Noto, the serif Noto face to beat
// the sans one, a lone sans face to be taken, and an empty string when no CJK face is listed.
void TestKitStart::fontFamily_data()
{
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Song face under its Chinese name")
        << QStringList{"DejaVu Sans", "宋体", "Noto Sans CJK SC"} << "宋体";
    // SimSun wins even though Noto Serif comes first in the list, so the order of the list does
    // not decide the choice.
    QTest::newRow("Song face under its English name") << QStringList{"Noto Serif CJK SC", "SimSun"} << "SimSun";
    QTest::newRow("Noto CJK only") << QStringList{"DejaVu Sans", "Noto Sans CJK SC", "Noto Serif CJK SC"}
                                   << "Noto Serif CJK SC";
    QTest::newRow("sans CJK only") << QStringList{"Noto Sans CJK SC"} << "Noto Sans CJK SC";
    QTest::newRow("no CJK face: system default") << QStringList{"DejaVu Sans"} << "";
}

void TestKitStart::fontFamily()
{
    QFETCH(QStringList, available);
    QFETCH(QString, expected);
    QCOMPARE(KitStart::chooseFontFamily(available), expected);
}

void TestKitStart::defaultFontDrawsChinese()
{
    const QFont font = KitStart::defaultFont();
    // The size is set in pixels, not points, so pixelSize() must give exactly 12.
    QCOMPARE(font.pixelSize(), 12);
    // The install script provides a CJK face, so the rule must find one here.
    QVERIFY2(!KitStart::chooseFontFamily(QFontDatabase::families()).isEmpty(), "no CJK face installed");
    const QFontMetrics metrics(font);
    // inFont asks the chosen font itself, so a glyph that Qt would only borrow from a fallback
    // face still fails.
    for (const QChar c : QString("节目源检测剪切复制粘贴全部选择"))
        QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
}

QTEST_MAIN(TestKitStart)
#include "tst_kit_start.moc"
