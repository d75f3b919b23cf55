#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class DbConnection;

// Writes to the store on a worker thread with a connection of its own, one write after another
// in the order they were queued. The queueing thread never waits on the store's write lock (an
// import may hold it for seconds); it hears of each outcome later, on its own event loop.
class StoreWriter : public QObject
{
    Q_OBJECT
public:
    // One write, run on the worker; false with the reason in error when the store refused it.
    using Write = std::function<bool(DbConnection &connection, QString *error)>;
    // Runs on the thread that owns the writer, after the write landed or failed.
    using Done = std::function<void(bool ok, const QString &error)>;

    explicit StoreWriter(QObject *parent = nullptr);
    ~StoreWriter() override; // lands every queued write first

    // Starts the worker on the store at path; its connection opens there. False when started.
    bool start(const QString &path, QString *error = nullptr);
    bool isRunning() const { return m_worker.joinable(); }

    // Returns at once. Without a running worker the write fails (done hears of it, queued).
    void queue(Write write, Done done = {});
    // Lands every queued write, then stops the worker (later writes fail).
    void finish();
    // Writes queued and not yet landed.
    int pending() const;

signals:
    // After each write's done ran.
    void written(bool ok);

private:
    struct Job
    {
        Write write;
        Done done;
    };

    void run(QString path);
    void report(Done done, bool ok, const QString &error);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    int m_running = 0; // the job taken off the queue and not yet reported
    bool m_stop = false;
    std::thread m_worker;
};
