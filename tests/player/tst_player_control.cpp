// Catches players left running or wrongly ended when a source is played or players are closed,
// a URL split, changed or read as an option on its way to the player, another user's process
// signalled, a player that ignores SIGTERM left running, and a wrong answer to "is a player running".
#include "player/player_control.h"
#include "player_harness.h"

#include <QtTest>

#include <unistd.h>

namespace {

// Port 9 on loopback; the fake players only record the URL and never open it.
const QString kUrl = QStringLiteral("http://127.0.0.1:9/live");

// True for an empty list, and false as soon as one PID is still alive.
bool allGone(const std::vector<qint64> &pids)
{
    for (const qint64 pid : pids)
        if (PlayerHarness::alive(pid))
            return false;
    return true;
}

} // namespace

// Kinds used here are 0 for vlc_D, 1 for the custom path and 2 for PotPlayer_D. A new harness for
// each row means each starts with no fake player and ends with all of them killed.
class TestPlayerControl : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_harness = std::make_unique<PlayerHarness>(); }
    void cleanup() { m_harness.reset(); }

    void playEndsRunningPlayersFirst();
    void playAllowingManyEndsNothing();
    void playCustomEndsOnePlayer();
    void urlArrivesAsOneArgument_data();
    void urlArrivesAsOneArgument();
    void customArguments_data();
    void customArguments();
    void refusedPlays_data();
    void refusedPlays();
    void closePlayers_data();
    void closePlayers();
    void stubbornPlayerIsKilled();
    void playerRunning_data();
    void playerRunning();
    void otherUsersPlayerLeftAlone();
    void vlcAsRootIsExplained_data();
    void vlcAsRootIsExplained();

private:
    std::unique_ptr<PlayerHarness> m_harness;
};

void TestPlayerControl::playEndsRunningPlayersFirst()
{
    // Three vlc_D are started so that a close that ends only the first one it finds would fail
    // allGone().
    const std::vector<qint64> running{m_harness->start("vlc_D"), m_harness->start("vlc_D"), m_harness->start("vlc_D")};
    const qint64 potPlayer = m_harness->start("Potplayer/PotPlayer_D");
    QString error;
    // The checks below run without waiting, so playSource must have ended the running vlc_D before
    // it returns, while the PotPlayer_D of another kind stays running.
    QVERIFY2(PlayerControl().playSource(m_harness->choice(0, false), kUrl, &error), qPrintable(error));
    QVERIFY(allGone(running));
    QVERIFY(PlayerHarness::alive(potPlayer));
    QTRY_COMPARE(m_harness->startedByCommand().size(), size_t(1));
    QCOMPARE(m_harness->argumentsOf(m_harness->startedByCommand().front()), QStringList{kUrl});
}

void TestPlayerControl::playAllowingManyEndsNothing()
{
    const std::vector<qint64> running{m_harness->start("vlc_D"), m_harness->start("vlc_D")};
    // With allowMany true, both running vlc_D must survive and one more is started.
    QVERIFY(PlayerControl().playSource(m_harness->choice(0, true), kUrl));
    QTRY_COMPARE(m_harness->startedByCommand().size(), size_t(1));
    for (const qint64 pid : running)
        QVERIFY(PlayerHarness::alive(pid));
}

void TestPlayerControl::playCustomEndsOnePlayer()
{
    // The custom player is ended once, not in a loop.
    const std::vector<qint64> running{m_harness->start(PlayerHarness::kCustomName),
                                      m_harness->start(PlayerHarness::kCustomName)};
    QVERIFY(PlayerControl().playSource(m_harness->choice(1, false), kUrl));
    QTRY_COMPARE(m_harness->startedByCommand().size(), size_t(1));
    // Exactly one of the two custom players is left alive: the sum is 1, whichever of them was
    // ended.
    QCOMPARE(int(PlayerHarness::alive(running[0])) + int(PlayerHarness::alive(running[1])), 1);
}

void TestPlayerControl::urlArrivesAsOneArgument_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("expected");
    // Blanks, quotes, &, ;, $( ), backticks, | and > would all split or run something if passed
    // through a shell; each row expects the whole string as one argument.
    const QString shellish = QStringLiteral("http://127.0.0.1:9/a b \"q\" 'r' & x; y $(touch z) `id` | w > v");
    QTest::newRow("vlc") << 0 << shellish << QStringList{shellish};
    // PotPlayer gets "/autoplay" as a second argument after the URL.
    QTest::newRow("potplayer") << 2 << shellish << QStringList{shellish, QStringLiteral("/autoplay")};
    QTest::newRow("custom") << 1 << shellish << QStringList{shellish};
    QTest::newRow("non-ASCII") << 0 << QStringLiteral("http://127.0.0.1:9/频道 一")
                               << QStringList{"http://127.0.0.1:9/频道 一"};
    // An empty URL still arrives as one empty argument, not as none.
    QTest::newRow("empty URL") << 0 << QString() << QStringList{QString()};
}

void TestPlayerControl::urlArrivesAsOneArgument()
{
    QFETCH(int, kind);
    QFETCH(QString, url);
    QFETCH(QStringList, expected);
    QVERIFY(PlayerControl().playSource(m_harness->choice(kind, false), url));
    QTRY_COMPARE(m_harness->startedByCommand().size(), size_t(1));
    QCOMPARE(m_harness->argumentsOf(m_harness->startedByCommand().front()), expected);
    // No file "z" in the current folder shows that "$(touch z)" was never run by a shell.
    QVERIFY(!QFile::exists(QDir::current().filePath("z")));
}

void TestPlayerControl::customArguments_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("expected");
    // The suffix is appended to the custom path. Without braces only the URL is passed; a template
    // without the mark is passed as it stands, in one argument; with the mark, the URL replaces it
    // and the blank before the brace is not part of the program path.
    QTest::newRow("no braces: the URL") << "" << QStringList{kUrl};
    QTest::newRow("template without the mark: the template") << "{--fs --mute}" << QStringList{"--fs --mute"};
    QTest::newRow("template with the mark: one argument") << " {$直播地址 /fs}" << QStringList{kUrl + " /fs"};
}

void TestPlayerControl::customArguments()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, expected);
    QVERIFY(PlayerControl().playSource(m_harness->choice(1, false, suffix), kUrl));
    QTRY_COMPARE(m_harness->startedByCommand().size(), size_t(1));
    QCOMPARE(m_harness->argumentsOf(m_harness->startedByCommand().front()), expected);
}

void TestPlayerControl::refusedPlays_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("statusStart");
    // The removed column is a path in the harness folder, and empty means nothing is removed. Kind
    // 5 is outside the known kinds.
    QTest::newRow("URL read as an option") << 0 << "--extraintf=lua"
                                           << "" << PlayerTexts::kOptionLikeUrl;
    QTest::newRow("bundled player missing") << 0 << kUrl << "vlc_D" << PlayerTexts::kMissing;
    // A missing custom player gives kStartFailed rather than kMissing.
    QTest::newRow("custom player missing") << 1 << kUrl << PlayerHarness::kCustomName << PlayerTexts::kStartFailed;
    QTest::newRow("no kind") << 5 << kUrl << "" << PlayerTexts::kNoKind;
    QTest::newRow("custom path empty") << 1 << kUrl << "" << PlayerTexts::kNoCustomPath;
}

void TestPlayerControl::refusedPlays()
{
    QFETCH(int, kind);
    QFETCH(QString, url);
    QFETCH(QString, removed);
    QFETCH(QString, statusStart);
    // A vlc_D started first must survive the kind 0 rows, so those refusals happen before any
    // running player is ended.
    const qint64 running = m_harness->start("vlc_D");
    if (!removed.isEmpty())
        QVERIFY(QFile::remove(m_harness->path(removed)));
    PlayerChoice choice = m_harness->choice(kind, false);
    if (statusStart == PlayerTexts::kNoCustomPath)
        choice.playerPath = QStringLiteral("{$直播地址}");
    QString error;
    QVERIFY(!PlayerControl().playSource(choice, url, &error));
    QVERIFY2(error.startsWith(statusStart), qPrintable(error));
    // The wait gives a wrongly started player time to write its record.
    QTest::qWait(200);
    QVERIFY(m_harness->startedByCommand().empty());
    if (kind == 0)
        QVERIFY(PlayerHarness::alive(running)); // nothing ended for a player that is not started
}

void TestPlayerControl::closePlayers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("allowMany");
    QTest::addColumn<int>("vlcLeft");
    QTest::addColumn<int>("potLeft");
    QTest::addColumn<int>("customLeft");
    // The counts are survivors out of the two started under each name. For vlc, allowMany does not
    // spare any vlc_D. For the custom kind, one is ended without allowMany and none with it. Kind
    // 7 ends nothing, and closePlayers must still return true.
    QTest::newRow("vlc: every vlc_D") << 0 << false << 0 << 2 << 2;
    QTest::newRow("vlc, several allowed: every vlc_D") << 0 << true << 0 << 2 << 2;
    QTest::newRow("potplayer: every PotPlayer_D") << 2 << false << 2 << 0 << 2;
    QTest::newRow("custom: one custom player") << 1 << false << 2 << 2 << 1;
    QTest::newRow("custom, several allowed: nothing") << 1 << true << 2 << 2 << 2;
    QTest::newRow("no kind: nothing") << 7 << false << 2 << 2 << 2;
}

void TestPlayerControl::closePlayers()
{
    QFETCH(int, kind);
    QFETCH(bool, allowMany);
    QFETCH(int, vlcLeft);
    QFETCH(int, potLeft);
    QFETCH(int, customLeft);
    std::map<QString, std::vector<qint64>> running;
    for (const QString &name :
         {QStringLiteral("vlc_D"), QStringLiteral("Potplayer/PotPlayer_D"), PlayerHarness::kCustomName})
        running[name] = {m_harness->start(name), m_harness->start(name)};
    QString error;
    QVERIFY2(PlayerControl().closePlayers(m_harness->choice(kind, allowMany), &error), qPrintable(error));
    const auto left = [&](const QString &name) {
        int alive = 0;
        for (const qint64 pid : running[name])
            alive += PlayerHarness::alive(pid) ? 1 : 0;
        return alive;
    };
    QCOMPARE(left("vlc_D"), vlcLeft);
    QCOMPARE(left("Potplayer/PotPlayer_D"), potLeft);
    QCOMPARE(left(PlayerHarness::kCustomName), customLeft);
}

void TestPlayerControl::stubbornPlayerIsKilled()
{
    // The variable is set only around this start, so only this player ignores SIGTERM;
    // closePlayers must still have ended it before it returns, which takes a signal other than
    // SIGTERM.
    qputenv("SHUXIA_FAKE_PLAYER_STUBBORN", "1");
    const qint64 stubborn = m_harness->start("vlc_D");
    qunsetenv("SHUXIA_FAKE_PLAYER_STUBBORN");
    QVERIFY(PlayerHarness::alive(stubborn));
    QString error;
    QVERIFY2(PlayerControl().closePlayers(m_harness->choice(0, false), &error), qPrintable(error));
    QVERIFY(!PlayerHarness::alive(stubborn));
}

void TestPlayerControl::playerRunning_data()
{
    QTest::addColumn<QString>("installedAs");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("running");
    // installedAs is copied into the folder under that name and one player is started from it. Any
    // of the three names counts, whatever kind is chosen. Letter case is ignored, as "VLC_D"
    // shows, but a plain "vlc" does not count.
    QTest::newRow("none") << "" << 0 << false;
    QTest::newRow("vlc_D, custom chosen") << "vlc_D" << 1 << true;
    QTest::newRow("PotPlayer_D, vlc chosen") << "Potplayer/PotPlayer_D" << 0 << true;
    QTest::newRow("custom, potplayer chosen") << PlayerHarness::kCustomName << 2 << true;
    QTest::newRow("VLC_D counts as vlc_D") << "VLC_D" << 0 << true;
    QTest::newRow("a user's own vlc does not count") << "vlc" << 0 << false;
}

void TestPlayerControl::playerRunning()
{
    QFETCH(QString, installedAs);
    QFETCH(int, kind);
    QFETCH(bool, running);
    if (!installedAs.isEmpty()) {
        m_harness->install(installedAs);
        QVERIFY(m_harness->start(installedAs) > 0);
    }
    // Only the custom path from the choice is passed, which is how the custom player's name is
    // known.
    QCOMPARE(PlayerControl().anyPlayerRunning(m_harness->choice(kind, false).playerPath), running);
}

void TestPlayerControl::otherUsersPlayerLeftAlone()
{
    if (::getuid() != 0)
        QSKIP("starting a process as another user needs root");
    // The first prefix item becomes the program, so setpriv starts the fake vlc_D as nobody and
    // nogroup. The comm check confirms the process still carries the name vlc_D.
    const qint64 theirs =
        m_harness->start("vlc_D", {QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"),
                                   QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups")});
    QVERIFY(theirs > 0);
    QCOMPARE(ProcessList::read(QStringLiteral("/proc"), theirs).comm, QStringLiteral("vlc_D"));
    QVERIFY(ProcessList::read(QStringLiteral("/proc"), theirs).uid != 0);

    PlayerControl control;
    // A vlc_D of another user must not count as running, and must not be ended by closePlayers or
    // by a single-player playSource.
    QVERIFY(!control.anyPlayerRunning(QString()));
    QVERIFY(!control.isProcessRunning(QStringLiteral("vlc_D")));
    QVERIFY(control.closePlayers(m_harness->choice(0, false)));
    QVERIFY(control.playSource(m_harness->choice(0, false), kUrl));
    QTRY_COMPARE(m_harness->startedByCommand().size(), size_t(1));
    QVERIFY(PlayerHarness::alive(theirs));
    // Ours is closed, theirs stays.
    QVERIFY(control.closePlayers(m_harness->choice(0, false)));
    // The player this test started is ended, which shows closePlayers did act on vlc_D and left
    // only the other user's one alone.
    QVERIFY(!PlayerHarness::alive(m_harness->startedByCommand().front()));
    QVERIFY(PlayerHarness::alive(theirs));
}

void TestPlayerControl::vlcAsRootIsExplained_data()
{
    QTest::addColumn<qint64>("uid");
    QTest::addColumn<bool>("started");
    // ownUid 0 stands for running as root: the play is refused with kVlcAsRoot and nothing is
    // started. Any other uid starts the player.
    QTest::newRow("root") << qint64(0) << false;
    QTest::newRow("another user") << qint64(1000) << true;
}

void TestPlayerControl::vlcAsRootIsExplained()
{
    QFETCH(qint64, uid);
    QFETCH(bool, started);
    if (!QFile::exists("/usr/bin/vlc"))
        QSKIP("Debian's vlc is not installed");
    QVERIFY(QFile::remove(m_harness->path("vlc_D")));
    // vlc_D is replaced by a link to the system vlc, so the player found under the bundled name is
    // that vlc.
    QVERIFY(QFile::link("/usr/bin/vlc", m_harness->path("vlc_D")));
    QStringList startedPrograms;
    PlayerControl::Seams seams = PlayerControl::systemSeams();
    // The process list is empty, so nothing is ended, and start only records the program, so vlc
    // never really runs.
    seams.processes = [] { return std::vector<ProcessEntry>(); };
    seams.start = [&](const QString &program, const QStringList &, QString *) {
        startedPrograms << program;
        return true;
    };
    seams.ownUid = uid;
    QString error;
    QCOMPARE(PlayerControl(seams).playSource(m_harness->choice(0, false), kUrl, &error), started);
    QCOMPARE(error, started ? QString() : PlayerTexts::kVlcAsRoot);
    QCOMPARE(startedPrograms, started ? QStringList{m_harness->path("vlc_D")} : QStringList());
}

QTEST_GUILESS_MAIN(TestPlayerControl)
#include "tst_player_control.moc"
