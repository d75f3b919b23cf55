#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// An HTTP peer on 127.0.0.1, served from threads of its own (one per connection): it records every request whole and
// answers each one with the next reply of its table (the last reply repeats).
class AnswerServer
{
public:
    struct Reply
    {
        enum class Kind { Bytes, Silent, Reset, Huge };
        Kind kind = Kind::Bytes;
        QByteArray bytes; // the whole response for Bytes; the head of the body for Huge
        qint64 hugeSize = 0;
    };
    static Reply response(const QByteArray &body, const QByteArray &contentType = "text/html");
    static Reply raw(const QByteArray &bytes) { return {Reply::Kind::Bytes, bytes, 0}; }
    static Reply silent() { return {Reply::Kind::Silent, {}, 0}; }
    static Reply reset() { return {Reply::Kind::Reset, {}, 0}; }
    // A close-delimited body of `size` bytes that starts with `head`.
    static Reply huge(const QByteArray &head, qint64 size) { return {Reply::Kind::Huge, head, size}; }

    explicit AnswerServer(QList<Reply> replies);
    ~AnswerServer();
    AnswerServer(const AnswerServer &) = delete;
    AnswerServer &operator=(const AnswerServer &) = delete;

    // Requests for this path get this reply every time, outside the table.
    void route(const QByteArray &path, const Reply &reply);
    QString url(const QString &path = QStringLiteral("/check.php")) const;
    quint16 port() const { return m_port; }
    QList<QByteArray> requests() const;
    int requestCount() const;

private:
    void serve();
    void answer(int client);

    std::deque<Reply> m_replies;
    std::vector<std::pair<QByteArray, Reply>> m_routes;
    Reply m_last;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::vector<int> m_held;    // silent connections, closed at the end
    std::vector<int> m_clients; // every accepted connection, cut at the end
    std::vector<std::thread> m_connections;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_requests;
    std::thread m_thread;
};
