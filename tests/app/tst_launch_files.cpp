// Catches a file named on the command line (a double click in a file manager) that is dropped,
// misread as a relative path or URL, or opened although the store could not be opened.
#include "app/launch_files.h"
#include "app/main_window.h"
#include "scripted_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

class TestLaunchFiles : public QObject
{
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void listFileOpensLikeADrop();
    void nothingOpensWithoutAStore();
};

// Each row gives launchFiles a command line and the paths it must keep. A relative path is joined
// to the current folder, and a file address is percent-decoded. A web address, or anything
// starting with "-", is dropped.
void TestLaunchFiles::arguments_data()
{
    const QString cwd = QDir::currentPath();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("absolute path") << QStringList{"/data/台.txt"} << QStringList{"/data/台.txt"};
    QTest::newRow("relative path") << QStringList{"lists/a.tv"} << QStringList{cwd + "/lists/a.tv"};
    QTest::newRow("file address, escaped")
        << QStringList{"file:///data/%E5%8F%B0%201.LSX"} << QStringList{"/data/台 1.LSX"};
    QTest::newRow("web address left out") << QStringList{"http://h/a.txt"} << QStringList{};
    QTest::newRow("options left out, order kept")
        << QStringList{"--verbose", "/b.txt", "-x", "/a.txt"} << QStringList{"/b.txt", "/a.txt"};
}

void TestLaunchFiles::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    QCOMPARE(launchFiles(arguments), expected);
}

void TestLaunchFiles::listFileOpensLikeADrop()
{
    // SHUXIA_HOME is set to a fresh temporary folder before the window is built, so the store and
    // the list live there.
    QTemporaryDir home;
    qputenv("SHUXIA_HOME", home.path().toUtf8());
    QFile list(home.path() + "/台.txt");
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("CCTV1,http://127.0.0.1:9/a\r\n");
    list.close();
    ScriptedPrompts prompts;
    MainWindow window(&prompts);
    QVERIFY(window.StartUp());
    // The launch path goes through launchFiles and then the handler a drop uses. A list file must
    // open the "编码窗口" window with the file's line in its editor.
    window.openDroppedFiles(launchFiles({list.fileName()}));
    QWidget *encoding = window.findChild<QWidget *>("编码窗口");
    QVERIFY(encoding);
    QVERIFY(encoding->isVisible());
    auto *edit = encoding->findChild<QPlainTextEdit *>();
    QVERIFY(edit);
    QCOMPARE(edit->toPlainText().trimmed(), QString("CCTV1,http://127.0.0.1:9/a"));
}

void TestLaunchFiles::nothingOpensWithoutAStore()
{
    QTemporaryDir home;
    qputenv("SHUXIA_HOME", home.path().toUtf8());
    QFile damaged(home.path() + "/节目源.mdb");
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Fifty thousand "x" bytes in the store's place make StartUp fail.
    damaged.write(QByteArray(50000, 'x'));
    damaged.close();
    QFile list(home.path() + "/a.txt");
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("CCTV1,http://127.0.0.1:9/a\r\n");
    list.close();
    ScriptedPrompts prompts;
    MainWindow window(&prompts);
    QVERIFY(!window.StartUp());
    window.openDroppedFiles({list.fileName()});
    // After the failed start, the list passed to the drop handler must not open the "编码窗口" window.
    QVERIFY(!window.findChild<QWidget *>("编码窗口"));
}

QTEST_MAIN(TestLaunchFiles)
#include "tst_launch_files.moc"
