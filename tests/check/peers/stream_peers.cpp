/*
 * Runs local test peers on a thread of their own. PeerThread builds a PeerServers inside run(),
 * hands the two listening ports back through a promise, then keeps its event loop going, so the
 * servers answer while the test thread blocks. The HTTP server buffers each connection's request
 * until the blank line and takes the path from the request line. It then answers from the media
 * directory, with a fixed HTML page, with a 404 delayed by the number in the path, or with a plain
 * 404; the silent server accepts and never answers. StreamPeers::start waits for the ports and
 * also picks a refused port, and the URL helpers put these ports into addresses, with an optional
 * ?v= query that makes otherwise equal URLs distinct.
 */
#include "stream_peers.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <future>

namespace {

const QByteArray kHtml = "<!DOCTYPE html><html><head><title>live</title></head><body><p>no stream here</p>"
                         "</body></html>\n";

class PeerServers : public QObject
{
public:
    QTcpServer http;
    QTcpServer silent;

    bool listen()
    {
        // The servers are created in run(), so these lambdas and the sockets they take run on the
        // peer thread.
        connect(&http, &QTcpServer::newConnection, this, [this] {
            // Loops because several connections can be pending when the signal fires once.
            while (QTcpSocket *socket = http.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequestBytes(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Accepts and keeps the connection open without reading or writing anything.
        connect(&silent, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = silent.nextPendingConnection())
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
        return http.listen(QHostAddress::LocalHost) && silent.listen(QHostAddress::LocalHost);
    }

private:
    QHash<QTcpSocket *, QByteArray> m_pending;

    void onRequestBytes(QTcpSocket *socket)
    {
        // Bytes can arrive over several readyRead signals, so they pile up per socket until the
        // header's blank line.
        QByteArray &request = m_pending[socket];
        request += socket->readAll();
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // A request line such as "GET /media/valid.ts?v=3 HTTP/1.1" splits on spaces into method,
        // target and version; QUrl::path then drops "?v=3", so the variant never changes the file
        // served.
        const QList<QByteArray> firstLine = request.left(request.indexOf("\r\n")).split(' ');
        m_pending.remove(socket);
        // Later bytes on this socket are ignored, so each connection gets one reply.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        const QString path = firstLine.size() >= 2 ? QUrl(QString::fromLatin1(firstLine[1])).path() : QString();
        answer(socket, path);
    }

    static void reply(QTcpSocket *socket, const QByteArray &status, const QByteArray &type, const QByteArray &body)
    {
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type
                      + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        socket->write(body);
        // disconnectFromHost closes only after the queued bytes are written, so the client reads
        // the whole body and then sees the end of the connection.
        socket->disconnectFromHost();
    }

    void answer(QTcpSocket *socket, const QString &path)
    {
        if (path.startsWith(QStringLiteral("/media/"))) {
            // mid(7) drops "/media/", so "/media/hls.m3u8" opens hls.m3u8 inside mediaDir().
            QFile file(StreamPeers::mediaDir() + u'/' + path.mid(7));
            // A path containing ".." or naming a missing file falls through to the plain 404 at
            // the end.
            if (!path.contains(QStringLiteral("..")) && file.open(QIODevice::ReadOnly)) {
                // Only the .m3u8 ending is told apart; every other media file goes out as MPEG-TS.
                const QByteArray type =
                    path.endsWith(QStringLiteral(".m3u8")) ? "application/vnd.apple.mpegurl" : "video/mp2t";
                reply(socket, "200 OK", type, file.readAll());
                return;
            }
        } else if (path == QStringLiteral("/page.html")) {
            reply(socket, "200 OK", "text/html; charset=utf-8", kHtml);
            return;
        } else if (path.startsWith(QStringLiteral("/late/"))) {
            // mid(6) drops "/late/", so "/late/1500" answers after 1500 ms; with the socket as the
            // timer's context, the reply is dropped if the socket is gone first.
            QTimer::singleShot(path.mid(6).toInt(), socket,
                               [socket] { reply(socket, "404 Not Found", "text/plain", "not found\n"); });
            return;
        }
        reply(socket, "404 Not Found", "text/plain", "not found\n");
    }
};

class PeerThread : public QThread
{
public:
    // run() sets this on both paths, with zeros when a server fails to listen, so start() never
    // waits on an unset promise.
    std::promise<std::array<quint16, 2>> ports;

protected:
    void run() override
    {
        // Created on the peer thread so that its sockets and timers belong to this thread's event
        // loop.
        PeerServers servers;
        if (!servers.listen()) {
            ports.set_value({0, 0});
            return;
        }
        ports.set_value({servers.http.serverPort(), servers.silent.serverPort()});
        // Serves until the destructor calls quit().
        exec();
    }
};

} // namespace

StreamPeers::StreamPeers() = default;

StreamPeers::~StreamPeers()
{
    // quit then wait: run() returns and destroys the servers on the peer thread before the QThread
    // object itself goes.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

QString StreamPeers::mediaDir()
{
    return QStringLiteral(SHUXIA_CHECK_MEDIA_DIR);
}

bool StreamPeers::start()
{
    auto thread = std::make_unique<PeerThread>();
    auto ready = thread->ports.get_future();
    thread->start();
    // Blocks until the peer thread has bound both servers or failed to.
    const auto ports = ready.get();
    m_thread = std::move(thread);
    m_httpPort = ports[0];
    m_silentPort = ports[1];
    // A port that was free a moment ago: nothing listens there now, so connections are refused.
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost))
        m_refusedPort = probe.serverPort();
    probe.close();
    // False when any of the three ports stayed 0, including a failed probe listen.
    return m_httpPort != 0 && m_silentPort != 0 && m_refusedPort != 0;
}

QString StreamPeers::http(const QString &path, int variant) const
{
    QString url = QStringLiteral("http://127.0.0.1:%1%2").arg(m_httpPort).arg(path);
    if (variant != 0)
        url += QStringLiteral("?v=%1").arg(variant);
    return url;
}

QString StreamPeers::validTs(int variant) const
{
    return http(QStringLiteral("/media/valid.ts"), variant);
}
QString StreamPeers::audioOnlyTs(int variant) const
{
    return http(QStringLiteral("/media/audio.ts"), variant);
}
QString StreamPeers::hlsPlaylist(int variant) const
{
    return http(QStringLiteral("/media/hls.m3u8"), variant);
}
QString StreamPeers::notFound(int variant) const
{
    // No path the server knows, so it gets the plain 404 at once.
    return http(QStringLiteral("/missing.ts"), variant);
}
QString StreamPeers::htmlPage(int variant) const
{
    return http(QStringLiteral("/page.html"), variant);
}
QString StreamPeers::lateNotFound(int ms) const
{
    // Variant 0: only ms tells these URLs apart.
    return http(QStringLiteral("/late/%1").arg(ms), 0);
}

QString StreamPeers::refused() const
{
    return QStringLiteral("http://127.0.0.1:%1/live.ts").arg(m_refusedPort);
}

QString StreamPeers::silent(int variant) const
{
    // The silent server never reads the request, so the path plays no part.
    QString url = QStringLiteral("http://127.0.0.1:%1/live.ts").arg(m_silentPort);
    if (variant != 0)
        url += QStringLiteral("?v=%1").arg(variant);
    return url;
}
