// Catches a check that calls a source dead because the probe did not send the User-Agent and
// Referer the source asks for, or asked the server for the address with its header suffix.
#include "base/check_state.h"
#include "base/settings.h"
#include "check/probe_record.h"
#include "check/stream_probe.h"
#include "peers/stream_peers.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <future>
#include <mutex>

namespace {

// The server trims each header value and then compares it byte for byte with these, so case and
// spacing in values matter.
const QByteArray kAgent = "ShuxiaProbe/1.0 (test)";
const QByteArray kReferer = "http://referer.test/page";

// Serves the test stream only to requests that carry both expected headers; 403 otherwise.
// Keeps every request path it was asked for.
class GuardedServer : public QObject
{
public:
    QTcpServer server;

    // Port 0 is implied, so the system picks a free port that address() reads back; each
    // connection's socket deletes itself on disconnect.
    bool listen()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onBytes(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return server.listen(QHostAddress::LocalHost);
    }

    // Returns a copy under the lock, because the server thread appends while the test thread
    // reads.
    QList<QByteArray> paths() const
    {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }

private:
    mutable std::mutex m_mutex;
    QList<QByteArray> m_paths;
    // Holds partial request bytes per socket until the blank line arrives; only the server thread
    // touches it.
    QHash<QTcpSocket *, QByteArray> m_pending;

    void onBytes(QTcpSocket *socket)
    {
        // The first chunk from a socket creates its empty entry here.
        QByteArray &request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QByteArray whole = m_pending.take(socket);
        // Stops parsing this socket, so bytes arriving after the header block are never read as a
        // second request.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        // Splitting on '\n' leaves a trailing '\r' on each line, which the trims below remove.
        const QList<QByteArray> lines = whole.left(whole.indexOf("\r\n\r\n")).split('\n');
        // For "GET /guarded/valid.ts HTTP/1.1" the path is element 1; value() yields an empty
        // array if the line is short.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        bool agent = false;
        bool referer = false;
        for (const QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            // Header names are lowercased, so "REFERER" and "Referer" match alike.
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            agent = agent || (name == "user-agent" && value == kAgent);
            referer = referer || (name == "referer" && value == kReferer);
        }
        {
            std::lock_guard lock(m_mutex);
            // The path is recorded before the decision, so refused requests are kept too and the
            // test can see a leaked suffix.
            m_paths << first.value(1);
        }
        QFile media(StreamPeers::mediaDir() + QStringLiteral("/valid.ts"));
        // A missing header, any other path or an unreadable media file all get an empty 403 that
        // closes the connection.
        if (!agent || !referer || first.value(1) != "/guarded/valid.ts" || !media.open(QIODevice::ReadOnly)) {
            socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QByteArray body = media.readAll();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        socket->write(body);
        socket->disconnectFromHost();
    }
};

// The server lives on this thread's stack and event loop, so it keeps answering libVLC's requests
// until quit() ends exec().
class ServerThread : public QThread
{
public:
    std::promise<GuardedServer *> ready;

protected:
    void run() override
    {
        GuardedServer server;
        // Publishes nullptr when listening fails, so initTestCase fails at QVERIFY instead of
        // blocking on the future.
        ready.set_value(server.listen() ? &server : nullptr);
        exec();
    }
};

class NullReporter : public ProbeReporter
{
public:
    void showRowStatus(const ProbeRow &, const QString &, std::uint32_t) override {}
};

} // namespace

class TestSourceHeaders : public QObject
{
    Q_OBJECT
    ServerThread m_thread;
    // Points into the server thread's stack and stays valid only until cleanupTestCase stops that
    // thread.
    GuardedServer *m_server = nullptr;
    StreamProbe m_engine;
    Settings m_settings;
    CheckState m_state;

    QString address() const
    {
        return QStringLiteral("http://127.0.0.1:%1/guarded/valid.ts").arg(m_server->server.serverPort());
    }

private slots:
    void initTestCase()
    {
        auto ready = m_thread.ready.get_future();
        m_thread.start();
        m_server = ready.get();
        QVERIFY(m_server);
        QVERIFY(m_engine.InitEngine(EngineOptions{}));
        // The check wait stays below the 10 s the test allows for an outcome, and with the delay
        // off a pass reads plainly "有效".
        m_settings.checkWaitMs = 8000;
        m_settings.showDelay = 0;
    }

    // Ending the event loop lets run() return and destroys the server.
    void cleanupTestCase()
    {
        m_thread.quit();
        m_thread.wait();
    }

    void headersDecideTheOutcome_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("no headers: refused") << ""
                                             << ""
                                             << "失效";
        QTest::newRow("option lines") << ""
                                      << "#EXTVLCOPT:http-user-agent=" + QString::fromLatin1(kAgent)
                                             + "\n#EXTVLCOPT:http-referrer=" + QString::fromLatin1(kReferer)
                                      << "有效";
        // "%2F" and "%20" must decode back to exactly kAgent, or the server refuses the request.
        QTest::newRow("address suffix") << "|User-Agent=ShuxiaProbe%2F1.0%20(test)&Referer="
                                               + QString::fromLatin1(kReferer)
                                        << ""
                                        << "有效";
        // With the Referer missing the server answers 403, so one header alone must still end as
        // "失效".
        QTest::newRow("only one of the two: refused") << "|User-Agent=" + QString::fromLatin1(kAgent) << ""
                                                      << "失效";
    }

    void headersDecideTheOutcome()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, options);
        QFETCH(QString, outcome);
        NullReporter reporter;
        // The fifth ProbeRow field carries the source's option text, as MediaRequestFor receives
        // it.
        ProbeRecord probe(ProbeRow{1, 1, QStringLiteral("源"), address() + suffix, options}, m_settings, m_state,
                          reporter);
        probe.start(m_engine.panelInstance(), 0, false);
        // Waits up to 10 s for any outcome, then up to 2 s more for it to be ready.
        QTRY_VERIFY_WITH_TIMEOUT(probe.outcomeReady() || probe.hasOutcome(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(probe.outcomeReady(), 2000);
        QCOMPARE(probe.outcomeText(), outcome);
        probe.ReleasePlayer();
        // The server only ever saw the address without its suffix.
        const QList<QByteArray> paths = m_server->paths();
        QVERIFY(!paths.isEmpty());
        // Paths accumulate across every row since the server started, so a suffix that leaked in
        // any earlier row also fails this check.
        for (const QByteArray &path : paths)
            QCOMPARE(path, QByteArray("/guarded/valid.ts"));
    }
};

QTEST_GUILESS_MAIN(TestSourceHeaders)
#include "tst_source_headers.moc"
