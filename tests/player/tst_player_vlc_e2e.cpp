// Catches the bundled VLC link that does not start Debian's VLC on a source, a VLC process not
// found by the link's name, and "关闭全部播放器" that leaves it running.
#include "base/settings.h"
#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "check/peers/stream_peers.h"
#include "player/process_list.h"
#include "player/ui/player_commands.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Path of Debian's VLC; the test skips when it is absent, and otherwise links it into the
// temporary home under the name vlc_D.
const QString kVlc = QStringLiteral("/usr/bin/vlc");

// Serves the test stream once per request and remembers what was asked for.
class StreamServer : public QObject
{
public:
    // Each accepted socket is kept, its request bytes are gathered separately, and each socket
    // gets at most one answer.
    explicit StreamServer(QByteArray media)
        : m_media(std::move(media))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.push_back(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // Bytes are added to what this socket already sent, because a request header
                    // can arrive over several readyRead signals.
                    QByteArray &request = m_pending[socket];
                    request += socket->readAll();
                    // The answer waits for the blank line that ends the header. Once a socket is
                    // answered, later bytes on it add no second reply and no second entry in
                    // requests.
                    if (!request.contains("\r\n\r\n") || m_answered.contains(socket))
                        return;
                    m_answered << socket;
                    // Only the request line is kept, for example "GET /live/1.ts?a=1&b=$(x)
                    // HTTP/1.1", so the test can compare the path and query exactly.
                    requests << request.left(request.indexOf("\r\n"));
                    // The whole media file goes out as the body, straight after a fixed header
                    // that names an MPEG transport stream.
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\n\r\n" + m_media);
                });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    // VLC itself refuses blanks and non-ASCII letters in an http URL.
    QString url() const
    {
        // The & and $(x) in the query must reach the server unchanged, which the test checks
        // against the first request line.
        return QStringLiteral("http://127.0.0.1:%1/live/1.ts?a=1&b=$(x)").arg(m_server.serverPort());
    }

    // Filled in arrival order, one entry per answered socket, and read directly by the test.
    QList<QByteArray> requests;

private:
    QByteArray m_media;
    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QSet<QTcpSocket *> m_answered;
};

// Collects the PIDs of this user's processes whose name matches vlc_D, the name of the link the
// test creates. It is used to check that none runs beforehand, that exactly one runs during
// playback, and to kill any leftover.
std::vector<qint64> ownVlcD()
{
    std::vector<qint64> pids;
    for (const ProcessEntry &process : ProcessList::scan())
        if (process.uid == qint64(::getuid()) && ProcessList::hasName(process, QStringLiteral("vlc_D")))
            pids.push_back(process.pid);
    return pids;
}

} // namespace

// Ends the VLC this test started should the test stop half-way.
struct VlcCleanup
{
    ~VlcCleanup()
    {
        // Each match is killed with SIGKILL and then reaped. If the close command already ended
        // the player, the list is empty and nothing happens.
        for (const qint64 pid : ownVlcD()) {
            ::kill(pid_t(pid), SIGKILL);
            ::waitpid(pid_t(pid), nullptr, 0);
        }
    }
};

class TestPlayerVlcEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void vlcPlaysAndIsClosed();
};

void TestPlayerVlcEndToEnd::vlcPlaysAndIsClosed()
{
    if (!QFile::exists(kVlc))
        QSKIP("Debian's vlc is not installed");
    if (::geteuid() == 0)
        QSKIP("Debian's VLC refuses to run as root; run_as_player_user.sh runs this test as nobody");
    // A leftover vlc_D would be counted as this test's player, and the cleanup would kill it.
    QVERIFY2(ownVlcD().empty(), "a vlc_D of this user is already running");
    // The player is our child, so that this test reaps it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Declared before the server, grid and context, so it is destroyed after them, on a passing
    // run and after any failed check that returns early.
    VlcCleanup cleanup;

    QFile media(StreamPeers::mediaDir() + QStringLiteral("/valid.ts"));
    QVERIFY(media.open(QIODevice::ReadOnly));
    StreamServer server(media.readAll());
    QVERIFY(server.listen());

    QTemporaryDir home;
    // The player is started through this link, so its process carries the name vlc_D, and that
    // name is how ownVlcD finds it.
    QVERIFY(QFile::link(kVlc, home.path() + QStringLiteral("/vlc_D")));
    // Both variables point at the temporary directory, so the application's files and the player's
    // own home files stay out of the real home.
    qputenv("SHUXIA_HOME", home.path().toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    // VLC draws on the display of the run, not offscreen like this test.
    qunsetenv("QT_QPA_PLATFORM");

    Settings settings;
    StatusLine status;
    SourceGrid grid(settings);
    SourceRow row;
    row.record.id = 1;
    row.record.url = server.url();
    grid.replaceRows({row});
    SourceGridView view;
    view.setSourceGrid(&grid);
    // The only row's URL cell is made current before PlaySource runs.
    view.setCurrentIndex(grid.index(0, SourceGrid::UrlColumn));
    AppContext context;
    context.settings = &settings;
    context.statusLine = &status;
    context.grid = &grid;
    context.gridView = &view;
    registerPlayerCommands(context);

    context.commands.run(CommandId::PlaySource);
    // An empty status line means the command reported no error.
    QCOMPARE(status.text(), QString());
    // Up to 10 s for the player to count as running, then up to 20 s for it to fetch the stream.
    QTRY_VERIFY_WITH_TIMEOUT(context.playerRunning(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!server.requests.isEmpty(), 20000);
    QCOMPARE(server.requests.first(), QByteArray("GET /live/1.ts?a=1&b=$(x) HTTP/1.1"));
    const std::vector<qint64> players = ownVlcD();
    // Exactly one vlc_D process must exist; its PID is kept for the final waitpid.
    QCOMPARE(players.size(), size_t(1));
    // After a second of playback the player must still be running, so a VLC that exits on its own
    // is caught here.
    QTest::qWait(1000);
    QVERIFY2(context.playerRunning(), "VLC ended by itself");

    QElapsedTimer closing;
    closing.start();
    context.commands.run(CommandId::ClosePlayers);
    // The duration is only logged, not checked.
    qInfo("closing VLC took %lld ms on the UI thread", closing.elapsed());
    QVERIFY(!context.playerRunning());
    QCOMPARE(status.text(), QString());
    // waitpid returns this PID only if the process ended and was still unreaped, which the
    // subreaper setting lets this test do. A player that was never stopped would make the call
    // block.
    QCOMPARE(::waitpid(pid_t(players.front()), nullptr, 0), pid_t(players.front()));
}

QTEST_MAIN(TestPlayerVlcEndToEnd)
#include "tst_player_vlc_e2e.moc"
