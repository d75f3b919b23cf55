// Catches a player command line that splits or loses the URL, mishandles the custom template, a
// process name compared with case or ".exe" minded, a cut comm or an interpreter taken for a
// player, a /proc scan that counts zombies or misreads the user, and a bundled player looked up in
// the wrong folder first.
#include "player/player_launch.h"
#include "player/process_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Lets PlayerKind be a QTest data column.
Q_DECLARE_METATYPE(PlayerKind)

class TestPlayerLaunch : public QObject
{
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void customPlayer_data();
    void customPlayer();
    void kinds();
    void names_data();
    void names();
    void optionLikeUrls_data();
    void optionLikeUrls();
    void bundledPlayerFolders();
    void scanReadsProcTree();
};

void TestPlayerLaunch::arguments_data()
{
    QTest::addColumn<PlayerKind>("kind");
    QTest::addColumn<QString>("playerPath");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("expected");
    // The URL's blank, quote, &, ; and $( ) must all stay inside the one argument.
    const QString url = QStringLiteral("http://127.0.0.1/a b\"c&d;e$(f)");
    QTest::newRow("vlc: the URL alone") << PlayerKind::Vlc << "" << url << QStringList{url};
    QTest::newRow("potplayer: URL then /autoplay")
        << PlayerKind::PotPlayer << "" << url << QStringList{url, QStringLiteral("/autoplay")};
    QTest::newRow("vlc: empty URL stays one empty argument") << PlayerKind::Vlc << ""
                                                             << "" << QStringList{QString()};
    QTest::newRow("custom without braces: the URL") << PlayerKind::CustomPath << "/opt/tv/p" << url << QStringList{url};
    QTest::newRow("custom template: one argument") << PlayerKind::CustomPath << "/opt/tv/p{$直播地址 /fs}"
                                                   << "http://h/1" << QStringList{"http://h/1 /fs"};
    QTest::newRow("custom template without the mark: the template only")
        << PlayerKind::CustomPath << "/opt/tv/p{--fs --mute}"
        << "http://h/1" << QStringList{"--fs --mute"};
    // Every mark is replaced, not just the first: "u" gives "u|u".
    QTest::newRow("every mark replaced") << PlayerKind::CustomPath << "/opt/tv/p{$直播地址|$直播地址}"
                                         << "u" << QStringList{"u|u"};
    // Empty braces count as no template, so the URL is passed.
    QTest::newRow("empty braces: the URL") << PlayerKind::CustomPath << "/opt/tv/p{}"
                                           << "u" << QStringList{"u"};
}

void TestPlayerLaunch::arguments()
{
    QFETCH(PlayerKind, kind);
    QFETCH(QString, playerPath);
    QFETCH(QString, url);
    QFETCH(QStringList, expected);
    QCOMPARE(PlayerLaunch::arguments(kind, playerPath, url), expected);
}

void TestPlayerLaunch::customPlayer_data()
{
    QTest::addColumn<QString>("playerPath");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("processName");
    // The executable is the path with the brace part taken out, also when the braces sit inside
    // it: "/opt/{x}tv/p" gives "/opt/tv/p". A blank before the brace is dropped. The process name
    // is the executable's file name with ".exe" kept.
    QTest::newRow("no template") << "/opt/tv/player"
                                 << "/opt/tv/player"
                                 << "player";
    QTest::newRow("template at the end") << "/opt/tv/player.exe{$直播地址 /fs}"
                                         << "/opt/tv/player.exe"
                                         << "player.exe";
    QTest::newRow("blank before the brace") << "/usr/bin/mpv {$直播地址}"
                                            << "/usr/bin/mpv"
                                            << "mpv";
    QTest::newRow("template inside the path") << "/opt/{x}tv/p"
                                              << "/opt/tv/p"
                                              << "p";
    // A backslash path gives "player.exe", so backslashes separate folders here too.
    QTest::newRow("older installation's path") << "D:\\TV\\player.exe{$直播地址 /fs}"
                                               << "D:\\TV\\player.exe"
                                               << "player.exe";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestPlayerLaunch::customPlayer()
{
    QFETCH(QString, playerPath);
    QFETCH(QString, executable);
    QFETCH(QString, processName);
    QCOMPARE(PlayerLaunch::customPlayer(playerPath).executable, executable);
    QCOMPARE(PlayerLaunch::processName(PlayerKind::CustomPath, playerPath), processName);
}

void TestPlayerLaunch::kinds()
{
    // kindFrom maps 0, 1 and 2; 3 and -1 give an empty result.
    QCOMPARE(PlayerLaunch::kindFrom(0), PlayerKind::Vlc);
    QCOMPARE(PlayerLaunch::kindFrom(1), PlayerKind::CustomPath);
    QCOMPARE(PlayerLaunch::kindFrom(2), PlayerKind::PotPlayer);
    QVERIFY(!PlayerLaunch::kindFrom(3));
    QVERIFY(!PlayerLaunch::kindFrom(-1));
    // The bundled kinds have fixed process names whatever path is passed.
    QCOMPARE(PlayerLaunch::processName(PlayerKind::Vlc, QStringLiteral("/x/y")), QStringLiteral("vlc_D"));
    QCOMPARE(PlayerLaunch::processName(PlayerKind::PotPlayer, QStringLiteral("/x/y")), QStringLiteral("PotPlayer_D"));
}

void TestPlayerLaunch::names_data()
{
    QTest::addColumn<QString>("comm");
    QTest::addColumn<QString>("firstArgument");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    // Letter case is ignored, and ".exe" is ignored on either side. The kernel keeps at most 15
    // characters of a comm. So "a-very-long-pla", exactly 15, matches a longer name starting with
    // those 15 characters, while the 6-character "a-very" is not taken for a cut.
    QTest::newRow("same name") << "vlc_D"
                               << "/p/vlc_D"
                               << "vlc_D" << true;
    QTest::newRow("letter case ignored") << "VLC_D"
                                         << "/p/VLC_D"
                                         << "vlc_D" << true;
    QTest::newRow(".exe ignored in the name") << "vlc_D"
                                              << "/p/vlc_D"
                                              << "vlc_D.exe" << true;
    QTest::newRow(".exe ignored in the process") << "PotPlayer_D.exe"
                                                 << ""
                                                 << "PotPlayer_D" << true;
    QTest::newRow("a user's own vlc is another name") << "vlc"
                                                      << "/usr/bin/vlc"
                                                      << "vlc_D" << false;
    QTest::newRow("a longer name is another name") << "vlc_D2"
                                                   << "/p/vlc_D2"
                                                   << "vlc_D" << false;
    QTest::newRow("cut comm matches a long name by its start") << "a-very-long-pla"
                                                               << ""
                                                               << "a-very-long-player" << true;
    QTest::newRow("cut comm of another long name") << "a-very-long-pla"
                                                   << ""
                                                   << "a-very-long-other" << false;
    QTest::newRow("a short comm is not a cut") << "a-very"
                                               << ""
                                               << "a-very-long-player" << false;
    // When the comm differs, the file name of the first argument can still match. An interpreter
    // such as "/bin/sh" gives "sh", which matches no player.
    QTest::newRow("first argument's file name") << "renamed-thread"
                                                << "/opt/a-very-long-player.exe"
                                                << "a-very-long-player" << true;
    QTest::newRow("script run by an interpreter") << "sh"
                                                  << "/bin/sh"
                                                  << "vlc_D" << false;
    // An empty name matches nothing, even a real player.
    QTest::newRow("no name matches nothing") << "vlc_D"
                                             << "/p/vlc_D"
                                             << "" << false;
}

void TestPlayerLaunch::names()
{
    QFETCH(QString, comm);
    QFETCH(QString, firstArgument);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    ProcessEntry process;
    // The pid and uid are fixed values that the name match does not look at.
    process.pid = 42;
    process.uid = 1000;
    process.comm = comm;
    process.firstArgument = firstArgument;
    QCOMPARE(ProcessList::hasName(process, name), matches);
}

void TestPlayerLaunch::optionLikeUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("option");
    // Only a '-' as the very first character counts: " -x" and "" do not.
    QTest::newRow("option") << "--play-and-exit" << true;
    QTest::newRow("short option") << "-x" << true;
    QTest::newRow("dash inside") << "http://a-b/c" << false;
    QTest::newRow("blank first") << " -x" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPlayerLaunch::optionLikeUrls()
{
    QFETCH(QString, url);
    QFETCH(bool, option);
    QCOMPARE(PlayerLaunch::readAsOption(url), option);
}

void TestPlayerLaunch::bundledPlayerFolders()
{
    QTemporaryDir home;
    QTemporaryDir beside;
    // Creates the parent folders and an empty file, returning whether it could be opened.
    const auto touch = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    // The home folder is searched before the folder beside it.
    const QStringList folders{home.path(), beside.path()};
    QCOMPARE(PlayerLaunch::findBundledPlayer(QStringLiteral("vlc_D"), folders), QString());

    // Found only in the second folder, so that path is returned.
    QVERIFY(touch(beside.path() + "/Potplayer/PotPlayer_D"));
    QCOMPARE(PlayerLaunch::findBundledPlayer(QStringLiteral("Potplayer/PotPlayer_D"), folders),
             beside.path() + "/Potplayer/PotPlayer_D");

    // Once the home copy exists it wins over the one beside it.
    QVERIFY(touch(home.path() + "/Potplayer/PotPlayer_D"));
    QCOMPARE(PlayerLaunch::findBundledPlayer(QStringLiteral("Potplayer/PotPlayer_D"), folders),
             home.path() + "/Potplayer/PotPlayer_D");

    // A link whose player is not installed does not count.
    QVERIFY(QFile::link(home.path() + "/not-installed", home.path() + "/vlc_D"));
    // home/vlc_D is a link to a file that does not exist, so the search goes on to the folder
    // beside it.
    QVERIFY(touch(beside.path() + "/vlc_D"));
    QCOMPARE(PlayerLaunch::findBundledPlayer(QStringLiteral("vlc_D"), folders), beside.path() + "/vlc_D");
}

void TestPlayerLaunch::scanReadsProcTree()
{
    QTemporaryDir proc;
    // Writes the four files scan() may read for one PID into a fake /proc. Their layouts follow
    // the kernel's: "pid (comm) state ..." in stat, tab-separated real, effective, saved and
    // filesystem uids in status, and NUL-separated arguments in cmdline.
    const auto process = [&](const QString &pid, const QByteArray &state, const QByteArray &uids,
                             const QByteArray &comm, const QByteArray &cmdline) {
        const QString dir = proc.path() + u'/' + pid;
        QDir().mkpath(dir);
        const auto write = [&](const char *name, const QByteArray &bytes) {
            QFile file(dir + u'/' + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write("stat", pid.toLatin1() + " (" + comm + ") " + state + " 1 1 1 0");
        write("status", "Name:\t" + comm + "\nUmask:\t0022\nUid:\t" + uids + "\nGid:\t0\t0\t0\t0\n");
        write("comm", comm + "\n");
        write("cmdline", cmdline);
    };
    process(QStringLiteral("101"), "S", "1000\t0\t0\t0", "vlc_D", QByteArray("/opt/p/vlc_D\0http://x\0", 22));
    // State Z marks a zombie, which must not be listed.
    process(QStringLiteral("102"), "Z", "1000\t1000\t1000\t1000", "vlc_D", QByteArray());
    // A name with blanks and ")" in it must not shift the state letter.
    process(QStringLiteral("103"), "R", "0\t0\t0\t0", "x) Z (y", QByteArray("x\0", 2));
    // "self" and "sys" are not numbers, so they must not become entries.
    QDir().mkpath(proc.path() + "/self");
    QDir().mkpath(proc.path() + "/sys");

    const std::vector<ProcessEntry> processes = ProcessList::scan(proc.path());
    // Only 101 and 103 are expected: 102 is a zombie, and self and sys are not PIDs.
    QCOMPARE(processes.size(), size_t(2));
    const auto find = [&](qint64 pid) {
        for (const ProcessEntry &entry : processes)
            if (entry.pid == pid)
                return entry;
        return ProcessEntry();
    };
    const ProcessEntry player = find(101);
    QCOMPARE(player.uid, 1000);
    QCOMPARE(player.comm, QStringLiteral("vlc_D"));
    QCOMPARE(player.firstArgument, QStringLiteral("/opt/p/vlc_D"));
    const ProcessEntry odd = find(103);
    // The whole name, ") Z (" included, must be kept, and process 103 must still be listed
    // although its name holds a "Z" that could be taken for the zombie letter.
    QCOMPARE(odd.comm, QStringLiteral("x) Z (y"));
    QCOMPARE(odd.uid, 0);
}

QTEST_GUILESS_MAIN(TestPlayerLaunch)
#include "tst_player_launch.moc"
