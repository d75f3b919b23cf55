/*
 * Runs queued store writes one at a time on a worker thread that has its own DbConnection. queue()
 * appends a job under m_mutex and wakes the worker, finish() sets m_stop and joins once the queue
 * is drained, and report() posts each outcome back to the writer's thread, where done runs and
 * written is emitted. m_jobs, m_running and m_stop are shared between threads and are read or
 * changed only under m_mutex. start must come first; a job queued with no worker, or after finish,
 * fails through done with kNotRunning.
 */
#include "store/store_writer.h"

#include "store/db_connection.h"

namespace {

const QString kNotRunning = QStringLiteral("数据库写入线程未运行");

} // namespace

StoreWriter::StoreWriter(QObject *parent)
    : QObject(parent)
{
}

StoreWriter::~StoreWriter()
{
    finish();
}

bool StoreWriter::start(const QString &path, QString *error)
{
    // After finish has joined the worker, joinable is false and start may run again.
    if (m_worker.joinable()) {
        if (error)
            *error = QStringLiteral("数据库写入线程已在运行");
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        // The flag is cleared so that a writer finished earlier takes jobs again.
        m_stop = false;
    }
    m_worker = std::thread(&StoreWriter::run, this, path);
    return true;
}

void StoreWriter::queue(Write write, Done done)
{
    {
        std::lock_guard lock(m_mutex);
        // Refusing jobs once m_stop is set keeps anything from being left in the deque after the
        // worker exits.
        if (m_worker.joinable() && !m_stop) {
            m_jobs.push_back({std::move(write), std::move(done)});
            m_wake.notify_one();
            return;
        }
    }
    report(std::move(done), false, kNotRunning);
}

void StoreWriter::finish()
{
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_wake.notify_one();
    }
    m_worker.join();
}

int StoreWriter::pending() const
{
    std::lock_guard lock(m_mutex);
    // The job in flight counts as well: two queued plus one running gives 3.
    return int(m_jobs.size()) + m_running;
}

void StoreWriter::report(Done done, bool ok, const QString &error)
{
    // The outcome is handed to the owner's thread; a writer deleted first drops it with its events.
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(done), ok, error] {
            if (done)
                done(ok, error);
            emit written(ok);
        },
        Qt::QueuedConnection);
}

void StoreWriter::run(QString path)
{
    DbConnection connection;
    QString openError;
    // A failed open does not end the loop. Each job is still taken and fails with the same open
    // error, so every done hears of it.
    if (!connection.OpenJet(path))
        openError = connection.LastError();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // The queue is drained before a stop takes effect.
            if (m_jobs.empty())
                return; // stopping, and every queued write has landed
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = 1;
        }
        QString error = openError;
        const bool ok = openError.isEmpty() && job.write(connection, &error);
        // A write that fails without giving a reason gets the connection's last error.
        if (!ok && error.isEmpty())
            error = connection.LastError();
        {
            std::lock_guard lock(m_mutex);
            m_running = 0;
        }
        report(std::move(job.done), ok, error);
    }
}
