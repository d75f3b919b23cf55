// Catches a cut that takes the wrong occurrence, minds letter case or ignores the quote stand-in.
#include "base/middle_text.h"

#include <QTest>

// Runs MiddleText over a table of cases; each row gives a text, a left and a right marker, and the
// piece expected between them.
class TestMiddleText : public QObject
{
    Q_OBJECT
private slots:
    void cuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("expected");
        QTest::newRow("braces") << "D:/TV/p.exe{$直播地址 /fs}"
                                << "{"
                                << "}"
                                << "$直播地址 /fs";
        // The first '[' is taken, then the first ']' after it, so the result is 1 and the second
        // pair is never reached.
        QTest::newRow("first left, first right after it") << "a[1]b[2]"
                                                          << "["
                                                          << "]"
                                                          << "1";
        // The ']' at index 0 comes before any '[', so the right marker is looked for only after
        // the left one.
        QTest::newRow("right before left is skipped") << "]x[y]"
                                                      << "["
                                                      << "]"
                                                      << "y";
        QTest::newRow("letter case ignored") << "<A>mid</a>"
                                             << "<a>"
                                             << "</A>"
                                             << "mid";
        // #引号 stands for a double quote in either marker, so the markers act as =" and ", and the
        // piece between them is v.
        QTest::newRow("quote stand-in") << "k=\"v\" z"
                                        << "=#引号"
                                        << "#引号"
                                        << "v";
        // The first }} after {{ ends the cut, so the later tail}} is never reached and the commas
        // stay as they are.
        QTest::newRow("answer block") << "junk{{1.5,,x}}tail}}"
                                      << "{{"
                                      << "}}"
                                      << "1.5,,x";
        // A missing marker and an empty middle both give "", so the result alone cannot tell the
        // two apart.
        QTest::newRow("left missing") << "abc}"
                                      << "{"
                                      << "}"
                                      << "";
        QTest::newRow("right missing") << "{abc"
                                       << "{"
                                       << "}"
                                       << "";
        QTest::newRow("empty between") << "{}"
                                       << "{"
                                       << "}"
                                       << "";
    }
    void cuts()
    {
        QFETCH(QString, text);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, expected);
        QCOMPARE(MiddleText(text, left, right), expected);
    }
};

QTEST_APPLESS_MAIN(TestMiddleText)
#include "tst_middle_text.moc"
