// Catches a clipboard copy that takes the wrong rows or order, alters cells, drops the last
// line end, or leaves the rows highlighted.
#include "base/ui/app_context.h"
#include "base/settings.h"
#include "base/status_line.h"
#include "store/clipboard_copy.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"
#include "store/ui/store_commands.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

using Cells = QList<std::pair<QString, QString>>;

class TestClipboardCopy : public QObject
{
    Q_OBJECT
private slots:
    void highlightedRowsGoToClipboard_data();
    void highlightedRowsGoToClipboard();
};

void TestClipboardCopy::highlightedRowsGoToClipboard_data()
{
    // Each data row supplies name and URL pairs, the zero-based first and last rows to highlight
    // (both inclusive), the export separator and the exact clipboard text.
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");

    const Cells six{{QStringLiteral("r1"), QStringLiteral("u1")}, {QStringLiteral("r2"), QStringLiteral("u2")},
                    {QStringLiteral("r3"), QStringLiteral("u3")}, {QStringLiteral("r4"), QStringLiteral("u4")},
                    {QStringLiteral("r5"), QStringLiteral("u5")}, {QStringLiteral("r6"), QStringLiteral("u6")}};
    // Every expected text ends in "\r\n", including the last line.
    QTest::newRow("one row, default separator") << Cells{{QStringLiteral("A"), QStringLiteral("B")}} << 0 << 0
                                                << QStringLiteral(",") << QStringLiteral("A,B\r\n");
    // A null separator puts the name and URL side by side with nothing between them.
    QTest::newRow("empty separator joins directly")
        << Cells{{QStringLiteral("A"), QStringLiteral("B")}} << 0 << 0 << QString() << QStringLiteral("AB\r\n");
    // Rows 2 to 4 counted from zero are the third to fifth rows, so r3 to r5 in grid order.
    QTest::newRow("rows 3 to 5 in order")
        << six << 2 << 4 << QStringLiteral(",") << QStringLiteral("r3,u3\r\nr4,u4\r\nr5,u5\r\n");
    // A quote, comma, CRLF and emoji inside a cell, and a comma inside the URL, are copied as they
    // are, with no quoting or escaping. The separator is two characters long.
    QTest::newRow("cells unchanged, long separator")
        << Cells{{QStringLiteral("中央\"1\",\r\n📺"), QStringLiteral("http://127.0.0.1/a,b")}} << 0 << 0
        << QStringLiteral("——") << QStringLiteral("中央\"1\",\r\n📺——http://127.0.0.1/a,b\r\n");
}

void TestClipboardCopy::highlightedRowsGoToClipboard()
{
    QFETCH(Cells, cells);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, separator);
    QFETCH(QString, expected);

    Settings settings;
    settings.exportSeparator.set(separator);
    StatusLine status;
    SourceGrid grid(settings);
    // Checks every model signal emitted while replaceRows fills the grid.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    std::vector<SourceRow> rows;
    for (const auto &[name, url] : cells) {
        SourceRow row;
        // IDs run 1, 2, 3 … in the order of the cells.
        row.record.id = qint64(rows.size()) + 1;
        row.record.name = name;
        row.record.url = url;
        rows.push_back(row);
    }
    grid.replaceRows(rows);
    SourceGridView view;
    view.setSourceGrid(&grid);
    // The selection spans column 0 to the last column and selects whole rows, the way the user
    // highlights a range.
    view.selectionModel()->select(QItemSelection(grid.index(first, 0), grid.index(last, SourceGrid::ColumnCount - 1)),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Known text on the clipboard first, so a command that copies nothing leaves "before" and the
    // comparison fails.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    AppContext context;
    context.settings = &settings;
    context.statusLine = &status;
    context.grid = &grid;
    context.gridView = &view;
    registerStoreCommands(context);
    context.commands.run(CommandId::CopySources);

    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    // After copying, no rows are left highlighted.
    QVERIFY(!view.highlightedRange());
    QCOMPARE(status.text(), ClipboardCopy::kDoneText);
}

QTEST_MAIN(TestClipboardCopy)
#include "tst_clipboard_copy.moc"
