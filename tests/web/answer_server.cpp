/*
 * Runs a loopback HTTP peer with scripted replies. The constructor binds a free port and starts
 * serve(), which accepts connections and runs answer() on a thread of its own for each one.
 * answer() reads the whole request, records it and picks a reply: an exact path route first, then
 * the front of the queue, then the repeated last reply. Shared lists sit under m_mutex. The
 * destructor wakes serve() through a pipe, shuts open sockets down and joins every thread before
 * it closes descriptors.
 */
#include "answer_server.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Loops because send may write only part of the data; MSG_NOSIGNAL turns a closed peer into a
// false return instead of a SIGPIPE ending the test process.
bool sendAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

QByteArray readRequest(int fd)
{
    QByteArray request;
    char buffer[4096];
    // needed stays -1 until the head is complete, then becomes head length + 4 for the blank line
    // + Content-Length. For example, a 100-byte head with length 11 needs 115 bytes. A timeout or
    // a closed peer ends the loop with whatever arrived.
    qsizetype needed = -1;
    while (needed < 0 || request.size() < needed) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        request.append(buffer, got);
        const qsizetype headEnd = request.indexOf("\r\n\r\n");
        if (needed < 0 && headEnd >= 0) {
            qsizetype length = 0;
            for (const QByteArray &line : request.left(headEnd).split('\n')) {
                // Names match case-insensitively, and mid(15) skips the 15 characters of
                // "content-length:". A request without the header gets a body length of 0.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            needed = headEnd + 4 + length;
        }
    }
    return request;
}

} // namespace

AnswerServer::Reply AnswerServer::response(const QByteArray &body, const QByteArray &contentType)
{
    return raw("HTTP/1.1 200 OK\r\nContent-Type: " + contentType
               + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

AnswerServer::AnswerServer(QList<Reply> replies)
    : m_replies(replies.begin(), replies.end())
{
    // With no replies at all, every request is held silent.
    m_last = m_replies.empty() ? silent() : m_replies.back();
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listen, 16);
    // The zeroed address asks for port 0, so the system picks a free port, and getsockname reads
    // it back.
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    // If the pipe cannot be made, the destructor falls back to shutting the listening socket down
    // to end the poll.
    if (::pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { serve(); });
}

AnswerServer::~AnswerServer()
{
    const char stop = 1;
    // serve() is stopped first so no connection thread is added while the lists are walked;
    // shutting clients down then makes their blocked recv or send return before the joins.
    if (::write(m_wake[1], &stop, 1) != 1)
        ::shutdown(m_listen, SHUT_RDWR);
    m_thread.join();
    {
        std::lock_guard lock(m_mutex);
        for (int fd : m_clients)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &connection : m_connections)
        connection.join();
    for (int fd : m_held)
        ::close(fd);
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void AnswerServer::route(const QByteArray &path, const Reply &reply)
{
    std::lock_guard lock(m_mutex);
    m_routes.emplace_back(path, reply);
}

QString AnswerServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QList<QByteArray> AnswerServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int AnswerServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_requests.size());
}

void AnswerServer::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // Any activity on the wake pipe ends the loop; a failed poll or accept also stops
        // accepting.
        if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                return;
            std::lock_guard lock(m_mutex);
            m_clients.push_back(client);
            m_connections.emplace_back([this, client] { answer(client); });
        }
    }
}

void AnswerServer::answer(int client)
{
    timeval limit{5, 0}; // a client that stops sending never holds the server
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const QByteArray request = readRequest(client);
    Reply reply;
    {
        std::lock_guard lock(m_mutex);
        m_requests << request;
        // The path is the second space-separated word of the request line, e.g. "/check.php" from
        // "POST /check.php HTTP/1.1"; an empty request gives an empty path, which matches no
        // route.
        const QByteArray path = request.left(request.indexOf('\n')).split(' ').value(1);
        const auto routed =
            std::find_if(m_routes.begin(), m_routes.end(), [&path](const auto &route) { return route.first == path; });
        if (routed != m_routes.end()) {
            reply = routed->second;
        } else if (!m_replies.empty()) {
            reply = m_replies.front();
            m_replies.pop_front();
        } else {
            reply = m_last;
        }
    }
    switch (reply.kind) {
    case Reply::Kind::Bytes:
        sendAll(client, reply.bytes.constData(), reply.bytes.size());
        break;
    // A silent client is neither closed nor removed from m_clients, so the peer waits until the
    // destructor shuts it down.
    case Reply::Kind::Silent: {
        std::lock_guard lock(m_mutex);
        m_held.push_back(client);
        return;
    }
    case Reply::Kind::Reset: {
        // Linger on with a zero timeout makes the close below send a reset instead of an orderly
        // end.
        const linger abort{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        break;
    }
    case Reply::Kind::Huge: {
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" + reply.bytes;
        if (!sendAll(client, head.constData(), head.size()))
            break;
        const QByteArray filler(64 * 1024, 'x');
        // Counting starts at the head's size and adds 64 KiB blocks until hugeSize is reached, so
        // the body may overshoot by up to one block. No length is announced, so the body ends only
        // at close.
        for (qint64 sent = reply.bytes.size(); sent < reply.hugeSize; sent += filler.size()) {
            if (!sendAll(client, filler.constData(), filler.size()))
                break;
        }
        break;
    }
    }
    std::lock_guard lock(m_mutex);
    m_clients.erase(std::find(m_clients.begin(), m_clients.end(), client));
    ::close(client);
}
