// Catches a probe that misreads a real libVLC player: wrong delay or size text, a size carried
// over, an outcome written twice, a listener detached twice (libVLC aborts), or a player released
// while one of its callbacks still runs.
#include "base/check_state.h"
#include "base/settings.h"
#include "check/probe_record.h"
#include "check/probe_wake.h"
#include "check/stream_probe.h"
#include "peers/stream_peers.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

class RecordingReporter : public ProbeReporter
{
public:
    void showRowStatus(const ProbeRow &, const QString &text, std::uint32_t) override
    {
        std::lock_guard lock(m_mutex);
        m_texts << text;
    }
    QStringList texts() const
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_texts;
};

// A local socket that counts who connects and hangs up on them at once, so that a client waiting
// for an answer fails instead of waiting.
class ConnectionCounter : public QObject
{
public:
    bool listen(const QString &name, QLocalServer::SocketOptions options = QLocalServer::NoOptions)
    {
        m_server.setSocketOptions(options);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server.nextPendingConnection()) {
                ++m_count;
                socket->abort();
                socket->deleteLater();
            }
        });
        return m_server.listen(name);
    }
    int count() const { return m_count; }

private:
    QLocalServer m_server;
    int m_count = 0;
};

// Sets an environment variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestProbeRecord : public QObject
{
    Q_OBJECT
    StreamPeers m_peers;
    StreamProbe m_engine;
    Settings m_settings;
    CheckState m_state;

    std::unique_ptr<ProbeRecord> probeFor(const QString &url, RecordingReporter &reporter)
    {
        return std::make_unique<ProbeRecord>(ProbeRow{1, 1, QStringLiteral("源"), url}, m_settings, m_state, reporter);
    }

    // Plays a stream muted on the instance until its outcome is in, then measures its picture.
    QString measuredPicture(libvlc_instance_t *instance, const QString &url)
    {
        m_settings.sizeWaitMs = 5000;
        RecordingReporter reporter;
        auto probe = probeFor(url, reporter);
        probe->start(instance, 0, true);
        const bool decided = QTest::qWaitFor([&] { return probe->outcomeReady(); }, 10000);
        const QString text = decided ? probe->MeasurePictureSize() : QStringLiteral("no outcome");
        probe->ReleasePlayer();
        return text;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peers.start());
        QVERIFY(m_engine.InitEngine(EngineOptions{}));
    }

    void validTextWithAndWithoutDelay_data()
    {
        QTest::addColumn<bool>("showDelay");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("delay off") << false << QStringLiteral("^有效$");
        QTest::newRow("delay on") << true << QStringLiteral("^有效 (\\d+)MS$");
    }
    void validTextWithAndWithoutDelay()
    {
        QFETCH(bool, showDelay);
        QFETCH(QString, pattern);
        m_settings.showDelay = showDelay ? 1 : 0;
        RecordingReporter reporter;
        auto probe = probeFor(m_peers.validTs(), reporter);
        QElapsedTimer clock;
        clock.start();
        probe->start(m_engine.panelInstance(), 0, false);
        QTRY_VERIFY_WITH_TIMEOUT(probe->outcomeReady(), 10000);
        const qint64 elapsed = clock.elapsed();
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(probe->outcomeText());
        QVERIFY2(match.hasMatch(), qPrintable(probe->outcomeText()));
        if (showDelay)
            QVERIFY(match.captured(1).toLongLong() <= elapsed);
        QCOMPARE(reporter.texts(), QStringList{probe->outcomeText()});
        QCOMPARE(m_state.playersAlive.load(), 1);
        probe->ReleasePlayer();
        QCOMPARE(m_state.playersAlive.load(), 0);
        QVERIFY(!probe->hasPlayer());
    }

    // The size comes from the player that is still playing; a source without a picture ends
    // with 0 x 0 after the whole size wait, never with the size of the source before it.
    void pictureSize_data()
    {
        QTest::addColumn<bool>("audioOnly");
        QTest::addColumn<QString>("expected");
        QTest::newRow("picture and sound") << false << QStringLiteral("有效 宽:640 高:360");
        QTest::newRow("sound only after a picture") << true << QStringLiteral("有效 宽:0 高:0");
    }
    void pictureSize()
    {
        QFETCH(bool, audioOnly);
        QFETCH(QString, expected);
        m_settings.showDelay = 0;
        m_settings.sizeWaitMs = 800;
        RecordingReporter reporter;
        auto probe = probeFor(audioOnly ? m_peers.audioOnlyTs() : m_peers.validTs(), reporter);
        probe->start(m_engine.panelInstance(), 0, false);
        QTRY_VERIFY_WITH_TIMEOUT(probe->outcomeReady(), 10000);
        QCOMPARE(probe->outcomeText(), QStringLiteral("有效"));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(probe->MeasurePictureSize(), expected);
        if (audioOnly)
            QVERIFY(clock.elapsed() > 800);
        probe->ReleasePlayer();
    }

    // A player of a parallel run comes from the quiet instance (no window, muted) and still
    // reports the picture size.
    void quietPlayerStillMeasuresTheSize()
    {
        StreamProbe windowed;
        QVERIFY(windowed.InitEngine(EngineOptions{true, {}}));
        libvlc_instance_t *quiet = windowed.quietInstance();
        QVERIFY(quiet != nullptr);
        QVERIFY(quiet != windowed.panelInstance());
        QCOMPARE(windowed.quietInstance(), quiet);
        QCOMPARE(measuredPicture(quiet, m_peers.validTs(1)), QStringLiteral("有效 宽:640 高:360"));
    }

    // Quiet players (a parallel run's and the command-line tool's) stay off the X display: they
    // opened a window of their own for every video, on the user's screen, and that window asked
    // the session bus to keep the screen awake. A display that only counts its callers stands in.
    void quietPlayersStayOffTheDisplay()
    {
        ConnectionCounter display;
        // An X client on Linux looks for display :N at this abstract socket first.
        const int number = 40000 + int(QCoreApplication::applicationPid() % 20000);
        QVERIFY(
            display.listen(QStringLiteral("/tmp/.X11-unix/X%1").arg(number), QLocalServer::AbstractNamespaceOption));
        const ScopedEnv displayEnv("DISPLAY", ":" + QByteArray::number(number));

        StreamProbe windowed;
        QVERIFY(windowed.InitEngine(EngineOptions{true, {}}));
        // The picture is decoded each time: a video output existed.
        QCOMPARE(measuredPicture(m_engine.quietInstance(), m_peers.validTs(7)), QStringLiteral("有效 宽:640 高:360"));
        QCOMPARE(measuredPicture(windowed.quietInstance(), m_peers.validTs(7)), QStringLiteral("有效 宽:640 高:360"));
        QTest::qWait(200); // a connection made at the end is counted too
        QCOMPARE(display.count(), 0);
    }

    // The panel's player draws into a window on the real display and asks the session bus for
    // nothing: where no bus runs, libVLC's way of starting one could block that player for good,
    // and every player after it. Given no window of ours it makes its own, which asks as the
    // panel's would. A bus that only counts its callers stands in.
    void panelPlayerAsksNoSessionBus()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test script provides one)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ConnectionCounter bus;
        const QString busPath = dir.filePath(QStringLiteral("bus"));
        QVERIFY(bus.listen(busPath));
        const ScopedEnv busEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + busPath.toUtf8());

        StreamProbe windowed;
        QVERIFY(windowed.InitEngine(EngineOptions{true, {}}));
        QCOMPARE(measuredPicture(windowed.panelInstance(), m_peers.validTs(8)), QStringLiteral("有效 宽:640 高:360"));
        QTest::qWait(200);
        QCOMPARE(bus.count(), 0);
    }

    // The time-out wins; the stream's late answer writes nothing and leaves the listener for its
    // owner to take away, once (libVLC aborts on a second detach).
    void lateEventAfterTimeOutWritesNothing()
    {
        RecordingReporter reporter;
        auto probe = probeFor(m_peers.lateNotFound(300), reporter);
        probe->start(m_engine.panelInstance(), 0, false);
        QTest::qWait(100);
        QVERIFY(!probe->hasOutcome());
        QVERIFY(probe->RecordOutcome(QStringLiteral("超时"), 1));
        QTest::qWait(1000); // the late 404 comes meanwhile
        QVERIFY(!probe->RecordOutcome(QStringLiteral("失效"), 2));
        QCOMPARE(reporter.texts(), QStringList{QStringLiteral("超时")});
        QCOMPARE(probe->outcomeText(), QStringLiteral("超时"));
        QVERIFY(probe->listenerAttached()); // the event thread never detaches
        probe->retireListener();
        QVERIFY(!probe->listenerAttached());
        probe->ReleasePlayer(); // no second detach
        QCOMPARE(m_state.playersAlive.load(), 0);
    }

    // The owner releases the player at many moments after the outcome while the stream's events
    // still come: no callback may be running on it then (the sanitizer build sees a late one).
    void releaseWhileEventsStillCome()
    {
        for (int i = 0; i < 16; ++i) {
            RecordingReporter reporter;
            ProbeWake wake;
            ProbeRecord probe(ProbeRow{1, 1, QStringLiteral("源"), m_peers.validTs(i + 1)}, m_settings, m_state,
                              reporter, &wake);
            probe.start(m_engine.quietInstance(), 0, true);
            QVERIFY(wake.waitFor(std::chrono::seconds(10), [&] { return probe.outcomeReady(); }));
            QVERIFY2(probe.outcomeText().startsWith(QStringLiteral("有效")), qPrintable(probe.outcomeText()));
            // Released the moment an event thread would let go of the listener, or after a while.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20 + i % 4 * 15);
            while (probe.listenerAttached() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            QVERIFY(probe.listenerAttached()); // only its owner detaches
            probe.ReleasePlayer();
            QVERIFY(!probe.hasPlayer());
            QCOMPARE(m_state.playersAlive.load(), 0);
            QCOMPARE(reporter.texts().size(), 1);
        }
    }

    // Released while the listener is still attached: the release detaches it, once.
    void releaseWithListenerAttached()
    {
        RecordingReporter reporter;
        auto probe = probeFor(m_peers.silent(), reporter);
        probe->start(m_engine.panelInstance(), 0, false);
        QTest::qWait(100);
        QVERIFY(probe->listenerAttached());
        QVERIFY(probe->abandon());
        probe->ReleasePlayer();
        QVERIFY(!probe->listenerAttached());
        QVERIFY(reporter.texts().isEmpty());
        QCOMPARE(m_state.playersAlive.load(), 0);
    }

    void noEngineFailsAtOnce()
    {
        RecordingReporter reporter;
        auto probe = probeFor(m_peers.validTs(), reporter);
        probe->start(nullptr, 0, false);
        QVERIFY(probe->outcomeReady());
        QCOMPARE(probe->outcomeText(), QStringLiteral("失效"));
        QVERIFY(!probe->hasPlayer());
        QCOMPARE(m_state.playersAlive.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestProbeRecord)
#include "tst_probe_record.moc"
