// Catches removals that delete the wrong records, leave grid and store apart, run without the
// confirmation, let a near-miss "OK" clear everything, or report a refused delete as done.
#include "app_fixture.h"
#include "store/ui/deletion_commands.h"
#include "store/ui/grid_reload.h"
#include "store/ui/store_commands.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// One record with a chosen ID: name, URL, status (a null QString stores NULL).
struct Rec
{
    qint64 id;
    QString name;
    QString url;
    QString status;
};
using Recs = QList<Rec>;
using Ids = QList<qint64>;

// Turns a UTF-16 literal into a QString, used for the Chinese texts.
QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

class TestDeletion : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tickedRowsAreRemovedInOneStep();
    void nothingTickedRemovesNothing();
    void highlightedRangeIsRemoved();
    void refusedDeleteKeepsTheRows_data();
    void refusedDeleteKeepsTheRows();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void filteredRemovals_data();
    void filteredRemovals();
    void clearAllNeedsOk_data();
    void clearAllNeedsOk();

private:
    void addRecords(const Recs &records);
    void reload();
    Ids storeIds();
    Ids gridIds() const;
    QStringList rowNumbers() const;

    // Created fresh for each test in init. cleanup drops the tester before the fixture, because
    // the tester watches the fixture's grid.
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestDeletion::init()
{
    m_app = std::make_unique<AppFixture>(AppFixture::View::Grid);
    m_tester = std::make_unique<QAbstractItemModelTester>(m_app->grid.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Only the store commands are registered, and these include every deletion command used here.
    registerStoreCommands(m_app->context);
}

void TestDeletion::cleanup()
{
    m_tester.reset();
    m_app.reset();
}

void TestDeletion::addRecords(const Recs &records)
{
    for (const Rec &rec : records) {
        // IDs are given explicitly, so tests can use gaps such as 2, 4, 6. A null status is bound
        // as an empty QVariant, which stores NULL.
        QVERIFY(m_app->store.connection.Execute(
            QStringLiteral(
                "INSERT INTO 电视直播源 (ID, 节目名称, 直播地址, 添加时间, 检测信息) VALUES (?, ?, ?, ?, ?)"),
            {rec.id, rec.name, rec.url, QStringLiteral("2014年7月6日"),
             rec.status.isNull() ? QVariant() : QVariant(rec.status)}));
    }
}

void TestDeletion::reload()
{
    ReloadSourceGrid(m_app->context);
    // Messages from loading the grid are dropped, so only those of the command under test are
    // compared.
    m_app->shown.clear();
}

Ids TestDeletion::storeIds()
{
    Ids ids;
    auto result = m_app->store.connection.Execute(QStringLiteral("SELECT ID FROM 电视直播源 ORDER BY ID"));
    // Stops when MoveFirst finds no row or the cursor reaches EOF.
    for (bool more = result->MoveFirst(); more && !result->IsEOF(); more = result->MoveNext())
        ids << result->GetFieldByIndex(0).toLongLong();
    return ids;
}

Ids TestDeletion::gridIds() const
{
    Ids ids;
    for (const SourceRow &row : m_app->grid->rows())
        ids << row.record.id;
    return ids;
}

QStringList TestDeletion::rowNumbers() const
{
    QStringList numbers;
    for (int r = 0; r < m_app->grid->rowCount(); ++r)
        numbers << m_app->grid->index(r, SourceGrid::RowNumberColumn).data().toString();
    return numbers;
}

// IDs 2 to 10 in steps of two, so grid row numbers and IDs never coincide.
Recs fiveRecords()
{
    Recs recs;
    for (qint64 id : {2, 4, 6, 8, 10})
        recs << Rec{id, QStringLiteral("台%1").arg(id), QStringLiteral("http://127.0.0.1/%1").arg(id), QString()};
    return recs;
}

void TestDeletion::tickedRowsAreRemovedInOneStep()
{
    addRecords(fiveRecords());
    reload();
    // Zero-based rows 1 and 3 hold IDs 4 and 8.
    m_app->grid->setTicked(1, true); // rows 2 and 4 as the user counts them
    m_app->grid->setTicked(3, true);
    QSignalSpy resets(m_app->grid.get(), &QAbstractItemModel::modelReset);
    QSignalSpy removals(m_app->grid.get(), &QAbstractItemModel::rowsRemoved);
    m_app->prompts.confirmAnswers << true;

    m_app->context.commands.run(CommandId::DeleteTicked);

    QCOMPARE(m_app->prompts.askedQuestions, QStringList({Deletion::kConfirmText}));
    QCOMPARE(storeIds(), Ids({2, 6, 10}));
    QCOMPARE(gridIds(), Ids({2, 6, 10}));
    QCOMPARE(rowNumbers(), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // One reset or one removal in all: the ticked rows go in a single step.
    QCOMPARE(resets.size() + removals.size(), 1);
    // Two messages: the deleting text, then the completion text with the remaining count and the
    // elapsed time.
    QCOMPARE(m_app->shown.size(), 2);
    QCOMPARE(m_app->shown[0], Deletion::kDeletingText);
    QVERIFY2(m_app->shown[1].startsWith(s(u"选中节目源删除完成！ 当前剩余节目源数量:3  耗时:"))
                 && m_app->shown[1].endsWith(s(u"秒")),
             qPrintable(m_app->shown[1]));
}

void TestDeletion::nothingTickedRemovesNothing()
{
    addRecords(fiveRecords());
    reload();
    m_app->prompts.confirmAnswers << true;
    m_app->context.commands.run(CommandId::DeleteTicked);
    QCOMPARE(storeIds(), Ids({2, 4, 6, 8, 10}));
    QCOMPARE(gridIds(), Ids({2, 4, 6, 8, 10}));
    QCOMPARE(m_app->shown.size(), 2);
    QVERIFY2(m_app->shown[1].startsWith(s(u"选中节目源删除完成！ 当前剩余节目源数量:5  耗时:")),
             qPrintable(m_app->shown[1]));
}

void TestDeletion::highlightedRangeIsRemoved()
{
    addRecords(fiveRecords());
    reload();
    // Rows 1 to 3 hold IDs 4, 6 and 8, leaving 2 and 10.
    const QItemSelection range(m_app->grid->index(1, 0), m_app->grid->index(3, SourceGrid::ColumnCount - 1));
    m_app->view->selectionModel()->select(range, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_app->prompts.confirmAnswers << true;

    m_app->context.commands.run(CommandId::DeleteHighlighted);

    QCOMPARE(m_app->prompts.askedQuestions, QStringList({Deletion::kConfirmText}));
    QCOMPARE(storeIds(), Ids({2, 10}));
    QCOMPARE(gridIds(), Ids({2, 10}));
    QCOMPARE(rowNumbers(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    QVERIFY(!m_app->view->highlightedRange());
    // Removing the highlighted range shows no message.
    QCOMPARE(m_app->shown, QStringList());
}

void TestDeletion::refusedDeleteKeepsTheRows_data()
{
    QTest::addColumn<CommandId>("command");
    QTest::newRow("ticked") << CommandId::DeleteTicked;
    QTest::newRow("highlighted") << CommandId::DeleteHighlighted;
}

void TestDeletion::refusedDeleteKeepsTheRows()
{
    QFETCH(CommandId, command);
    addRecords(fiveRecords());
    reload();
    m_app->grid->setTicked(0, true);
    m_app->view->selectRow(0);
    // With the connection closed the delete cannot run. The grid must keep its rows and show the
    // failure, and the store is reopened to check that it lost nothing.
    m_app->store.connection.Close();
    m_app->prompts.confirmAnswers << true;

    m_app->context.commands.run(command);

    QCOMPARE(gridIds(), Ids({2, 4, 6, 8, 10}));
    QVERIFY(!m_app->shown.isEmpty());
    QVERIFY2(m_app->shown.last().startsWith(s(u"节目源删除失败！")), qPrintable(m_app->shown.last()));
    QVERIFY(m_app->store.connection.OpenJet(m_app->store.path));
    QCOMPARE(storeIds(), Ids({2, 4, 6, 8, 10}));
}

void TestDeletion::cancelChangesNothing_data()
{
    QTest::addColumn<CommandId>("command");
    QTest::newRow("ticked") << CommandId::DeleteTicked;
    QTest::newRow("highlighted") << CommandId::DeleteHighlighted;
    QTest::newRow("failed") << CommandId::DeleteFailed;
    QTest::newRow("timed out") << CommandId::DeleteTimedOut;
    QTest::newRow("duplicate URLs") << CommandId::DeleteDuplicateUrls;
    QTest::newRow("duplicate names") << CommandId::DeleteDuplicateNames;
}

void TestDeletion::cancelChangesNothing()
{
    QFETCH(CommandId, command);
    const QString sameUrl = QStringLiteral("http://127.0.0.1/same");
    // Same name and URL, with statuses 失效 and 超时, plus one ticked and one highlighted row, so each
    // command has something it would remove. The answer to the confirmation is no.
    addRecords({{1, QStringLiteral("同"), sameUrl, s(u"失效")}, {2, QStringLiteral("同"), sameUrl, s(u"超时")}});
    reload();
    m_app->grid->setTicked(0, true);
    m_app->view->selectRow(1);
    m_app->prompts.confirmAnswers << false;

    m_app->context.commands.run(command);

    QCOMPARE(m_app->prompts.askedQuestions, QStringList({Deletion::kConfirmText}));
    QCOMPARE(storeIds(), Ids({1, 2}));
    QCOMPARE(gridIds(), Ids({1, 2}));
    // A cancelled command shows no message.
    QCOMPARE(m_app->shown, QStringList());
}

void TestDeletion::filteredRemovals_data()
{
    QTest::addColumn<CommandId>("command");
    QTest::addColumn<Recs>("records");
    QTest::addColumn<Ids>("remaining");

    const Recs statuses{
        {1, QStringLiteral("a"), QStringLiteral("http://127.0.0.1/1"), s(u"失效")},
        {2, QStringLiteral("b"), QStringLiteral("http://127.0.0.1/2"), s(u"有效 120MS 宽:640 高:360")},
        {3, QStringLiteral("c"), QStringLiteral("http://127.0.0.1/3"), s(u"超时")},
        {4, QStringLiteral("d"), QStringLiteral("http://127.0.0.1/4"), QString()},
        {5, QStringLiteral("e"), QStringLiteral("http://127.0.0.1/5"), s(u"失效 ")},
        {6, QStringLiteral("f"), QStringLiteral("http://127.0.0.1/6"), s(u"有效")},
        {7, QStringLiteral("g"), QStringLiteral("http://127.0.0.1/7"), s(u"失效")},
    };
    // Only an exact 失效 goes. ID 5 with a trailing blank stays, as do NULL, 有效 and 超时 rows.
    QTest::newRow("failed: exactly 失效 only") << CommandId::DeleteFailed << statuses << Ids({2, 3, 4, 5, 6});
    QTest::newRow("timed out: exactly 超时 only") << CommandId::DeleteTimedOut << statuses << Ids({1, 2, 4, 5, 6, 7});

    const QString url = QStringLiteral("http://127.0.0.1/live");
    const Recs urls{
        {3, QStringLiteral("一"), url, s(u"有效")},
        {5, QStringLiteral("二"), QStringLiteral("http://127.0.0.1/other"), QString()},
        {7, QStringLiteral("三"), url, QString()},
        {9, QStringLiteral("一"), QStringLiteral("HTTP://127.0.0.1/LIVE"), QString()},
        {11, QStringLiteral("四"), url, s(u"失效")},
    };
    // Among 3, 7 and 11, which share the URL, only the last, 11, is kept. ID 9 differs in letter
    // case and counts as a different URL.
    QTest::newRow("duplicate URLs 3, 7, 11 leave 11") << CommandId::DeleteDuplicateUrls << urls << Ids({5, 9, 11});
    // The name 一 appears at IDs 3 and 9, so only 3 goes; the other names appear once.
    QTest::newRow("duplicate names keep the last of each")
        << CommandId::DeleteDuplicateNames << urls << Ids({5, 7, 9, 11});
    // Every name in this set differs, so nothing is removed.
    QTest::newRow("no duplicates: nothing goes")
        << CommandId::DeleteDuplicateNames << statuses << Ids({1, 2, 3, 4, 5, 6, 7});
}

void TestDeletion::filteredRemovals()
{
    QFETCH(CommandId, command);
    QFETCH(Recs, records);
    QFETCH(Ids, remaining);
    addRecords(records);
    reload();
    m_app->prompts.confirmAnswers << true;

    m_app->context.commands.run(command);

    QCOMPARE(m_app->prompts.askedQuestions, QStringList({Deletion::kConfirmText}));
    QCOMPARE(storeIds(), remaining);
    QCOMPARE(gridIds(), remaining); // the grid was reloaded
}

void TestDeletion::clearAllNeedsOk_data()
{
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<bool>("cleared");
    // OK in any letter case clears everything. A trailing blank, an inner blank, empty text or a
    // cancelled prompt (no value) keeps every row.
    QTest::newRow("OK") << std::optional<QString>(QStringLiteral("OK")) << true;
    QTest::newRow("ok in lower case") << std::optional<QString>(QStringLiteral("ok")) << true;
    QTest::newRow("oK mixed") << std::optional<QString>(QStringLiteral("oK")) << true;
    QTest::newRow("OK and a blank") << std::optional<QString>(QStringLiteral("OK ")) << false;
    QTest::newRow("blank between") << std::optional<QString>(QStringLiteral("O K")) << false;
    QTest::newRow("empty") << std::optional<QString>(QString()) << false;
    QTest::newRow("cancel") << std::optional<QString>() << false;
}

void TestDeletion::clearAllNeedsOk()
{
    QFETCH(std::optional<QString>, typed);
    QFETCH(bool, cleared);
    addRecords(fiveRecords());
    reload();
    // The prompt returns this answer, and an empty optional means the prompt was cancelled.
    m_app->prompts.textAnswers << typed;

    m_app->context.commands.run(CommandId::ClearAll);

    QCOMPARE(m_app->prompts.askedQuestions, QStringList({Deletion::kClearPrompt}));
    const Ids expected = cleared ? Ids() : Ids({2, 4, 6, 8, 10});
    QCOMPARE(storeIds(), expected);
    QCOMPARE(gridIds(), expected);
}

QTEST_MAIN(TestDeletion)
#include "tst_deletion.moc"
