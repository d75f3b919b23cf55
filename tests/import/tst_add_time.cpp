// Catches an add-time text with leading zeros, a wrong shortening of zero minutes or seconds,
// or an hour on the 12-hour clock.
#include "import/add_time.h"

#include <QtTest>

class TestAddTime : public QObject
{
    Q_OBJECT
private slots:
    void format_data();
    void format();
};

// Each case pairs a time with the expected FormatAddTime text. Fields have no leading zeros, the
// hour is on the 24-hour clock, and zero parts are dropped from the right, down to the date alone
// at midnight.
void TestAddTime::format_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("text");

    const QDate day(2014, 7, 6);
    QTest::newRow("seconds set") << QDateTime(day, QTime(9, 5, 3)) << "2014年7月6日9时5分3秒";
    QTest::newRow("whole minute") << QDateTime(day, QTime(9, 5, 0)) << "2014年7月6日9时5分";
    QTest::newRow("whole hour") << QDateTime(day, QTime(9, 0, 0)) << "2014年7月6日9时";
    QTest::newRow("midnight") << QDateTime(day, QTime(0, 0, 0)) << "2014年7月6日";
    // A zero hour or minute is kept when a later part is non-zero, so 0:00:07 still writes 0时0分7秒.
    QTest::newRow("seconds after midnight") << QDateTime(day, QTime(0, 0, 7)) << "2014年7月6日0时0分7秒";
    QTest::newRow("minute after midnight") << QDateTime(day, QTime(0, 1, 0)) << "2014年7月6日0时1分";
    QTest::newRow("afternoon, two digits")
        << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)) << "2023年12月31日23时59分59秒";
    // Likewise 15:00:30 keeps 0分 because its seconds are set.
    QTest::newRow("seconds without minutes") << QDateTime(day, QTime(15, 0, 30)) << "2014年7月6日15时0分30秒";
}

void TestAddTime::format()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, text);
    QCOMPARE(FormatAddTime(when), text);
}

QTEST_GUILESS_MAIN(TestAddTime)
#include "tst_add_time.moc"
