#pragma once

#include <QString>

#include <memory>

class QThread;

// The network peers a probe meets, all on 127.0.0.1 and served from a thread of their own (so
// they answer while the test thread waits): an HTTP server with the test streams, a 404, an
// HTML page and a 404 that comes late; a port that refuses; a port that accepts and never answers.
class StreamPeers
{
public:
    StreamPeers();
    ~StreamPeers();
    StreamPeers(const StreamPeers &) = delete;
    StreamPeers &operator=(const StreamPeers &) = delete;

    bool start();

    QString validTs(int variant = 0) const; // picture and sound; variants make distinct URLs
    QString audioOnlyTs(int variant = 0) const;
    QString hlsPlaylist(int variant = 0) const;
    QString notFound(int variant = 0) const;
    QString htmlPage(int variant = 0) const;
    QString refused() const;
    QString silent(int variant = 0) const;
    // Accepts and answers 404 only after ms milliseconds.
    QString lateNotFound(int ms) const;

    static QString mediaDir();

private:
    QString http(const QString &path, int variant) const;

    std::unique_ptr<QThread> m_thread;
    quint16 m_httpPort = 0;
    quint16 m_silentPort = 0;
    quint16 m_refusedPort = 0;
};
