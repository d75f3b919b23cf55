// Catches the row menu's player commands wired to the wrong row, to stale settings or to nothing,
// a failure that never reaches the status line, and a menu test that misses a running player.
#include "base/settings.h"
#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "player/ui/player_commands.h"
#include "player_harness.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"

#include <QtTest>

namespace {

// Only id, name and url are filled in; the id goes into both the name and the URL path, so each of
// the three rows built in init() can be told apart by what reaches the player.
SourceRow makeRow(qint64 id, const QString &url)
{
    SourceRow row;
    row.record.id = id;
    row.record.name = QStringLiteral("频道") + QString::number(id);
    row.record.url = url;
    return row;
}

} // namespace

// Runs the commands that registerPlayerCommands() puts into an AppContext, the way the row menu
// does, with fake players from a fresh PlayerHarness for each test function.
class TestPlayerCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void playsFocusRowAndClosesPlayers();
    void settingsOfTheMomentAreUsed();
    void failuresReachTheStatusLine();

private:
    std::unique_ptr<PlayerHarness> m_harness;
    Settings m_settings;
    StatusLine m_status;
    std::unique_ptr<SourceGrid> m_grid;
    std::unique_ptr<SourceGridView> m_view;
    std::unique_ptr<AppContext> m_context;
};

// SHUXIA_HOME is set to the harness folder, where the fake players sit under the bundled names,
// before anything is built. The settings and status text are reset because both members outlive a
// single test, so a kind, path or message left by an earlier test could otherwise decide this one.
void TestPlayerCommands::init()
{
    m_harness = std::make_unique<PlayerHarness>();
    qputenv("SHUXIA_HOME", m_harness->folder().toLocal8Bit());
    m_settings.playerKind = 0;
    m_settings.allowManyPlayers = 0;
    m_settings.playerPath.set(QString());
    m_status.setText(QString());
    m_grid = std::make_unique<SourceGrid>(m_settings);
    // Rows 0, 1 and 2 carry ids 1, 2 and 3, so grid row 1 plays ".../two".
    m_grid->replaceRows({makeRow(1, "http://127.0.0.1:9/one"), makeRow(2, "http://127.0.0.1:9/two"),
                         makeRow(3, "http://127.0.0.1:9/three")});
    m_view = std::make_unique<SourceGridView>();
    m_view->setSourceGrid(m_grid.get());
    m_context = std::make_unique<AppContext>();
    m_context->settings = &m_settings;
    m_context->statusLine = &m_status;
    m_context->grid = m_grid.get();
    // Settings, status line, grid and view are all reached through the context, so they are set
    // before registerPlayerCommands() reads it.
    m_context->gridView = m_view.get();
    registerPlayerCommands(*m_context);
}

// The context goes first, since it holds pointers to the view and grid. The harness goes last,
// killing and reaping every fake player before SHUXIA_HOME is cleared.
void TestPlayerCommands::cleanup()
{
    m_context.reset();
    m_view.reset();
    m_grid.reset();
    m_harness.reset();
    qunsetenv("SHUXIA_HOME");
}

void TestPlayerCommands::playsFocusRowAndClosesPlayers()
{
    // playerRunning must be filled in by registration and must say no before anything is started.
    QVERIFY(m_context->playerRunning);
    QVERIFY(!m_context->playerRunning());
    // The URL column is chosen here and the name column in the next test, so the command must play
    // the current row whatever cell is selected.
    m_view->setCurrentIndex(m_grid->index(1, SourceGrid::UrlColumn));
    m_context->commands.run(CommandId::PlaySource);
    // QTRY_COMPARE polls because the player is started detached and writes its record only once it
    // runs.
    QTRY_COMPARE(m_harness->startedByCommand().size(), size_t(1));
    const qint64 player = m_harness->startedByCommand().front();
    QCOMPARE(m_harness->argumentsOf(player), QStringList{"http://127.0.0.1:9/two"});
    QVERIFY(m_context->playerRunning());

    m_context->commands.run(CommandId::ClosePlayers);
    // Checked at once, without waiting: ClosePlayers must have ended the player before it
    // returned.
    QVERIFY(!PlayerHarness::alive(player));
    QVERIFY(!m_context->playerRunning());
    QCOMPARE(m_status.text(), QString());
}

void TestPlayerCommands::settingsOfTheMomentAreUsed()
{
    m_view->setCurrentIndex(m_grid->index(0, SourceGrid::NameColumn));
    m_settings.playerKind = 1;
    // Settings change after registration, so the command must read them when it runs; the mark in
    // the braces becomes row 0's URL, giving the one argument ".../one --fs".
    m_settings.playerPath.set(m_harness->path(PlayerHarness::kCustomName) + "{$直播地址 --fs}");
    m_context->commands.run(CommandId::PlaySource);
    QTRY_COMPARE(m_harness->startedByCommand().size(), size_t(1));
    QCOMPARE(m_harness->argumentsOf(m_harness->startedByCommand().front()), QStringList{"http://127.0.0.1:9/one --fs"});
    // The custom player counts for the menu, whatever kind is chosen afterwards.
    m_settings.playerKind = 2;
    QVERIFY(m_context->playerRunning());
}

void TestPlayerCommands::failuresReachTheStatusLine()
{
    m_view->setCurrentIndex(m_grid->index(2, SourceGrid::UrlColumn));
    m_settings.playerKind = 2;
    QVERIFY(QFile::remove(m_harness->path("Potplayer/PotPlayer_D")));
    m_context->commands.run(CommandId::PlaySource);
    // The message must start with kMissing and name the missing file.
    QVERIFY2(m_status.text().startsWith(PlayerTexts::kMissing), qPrintable(m_status.text()));
    QVERIFY(m_status.text().contains("PotPlayer_D"));

    // "-vvv" would be read as a player option, so it must be refused with exactly kOptionLikeUrl.
    m_grid->replaceRows({makeRow(4, "-vvv")});
    m_view->setCurrentIndex(m_grid->index(0, SourceGrid::UrlColumn));
    m_settings.playerKind = 0;
    m_context->commands.run(CommandId::PlaySource);
    QCOMPARE(m_status.text(), PlayerTexts::kOptionLikeUrl);
    // The wait gives a player that was wrongly started time to write its record before the check
    // finds none.
    QTest::qWait(200);
    QVERIFY(m_harness->startedByCommand().empty());
}

QTEST_MAIN(TestPlayerCommands)
#include "tst_player_commands.moc"
