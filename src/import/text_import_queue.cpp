/*
 * Runs queued jobs one at a time on a single worker thread that starts with the first job and
 * lives until destruction. enqueue wraps a text in a job that imports it and reports a stored
 * result. The mutex guards the waiting jobs and both flags, while the cancel atomic is handed to
 * every job.
 */
#include "import/text_import_queue.h"

TextImportQueue::TextImportQueue(QString storePath, StatusLine &status, ImportClock clock,
                                 std::function<void(const TextImportResult &)> stored)
    : m_storePath(std::move(storePath))
    , m_status(status)
    , m_clock(std::move(clock))
    , m_stored(std::move(stored))
{
}

TextImportQueue::~TextImportQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
    }
    // Cancel is set only after the waiting jobs are gone, so only the running job sees it;
    // stopping makes the worker exit instead of taking another job.
    m_cancel = true;
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void TextImportQueue::enqueue(QString text)
{
    enqueueJob([this, text = std::move(text)](const std::atomic<bool> &cancel) mutable {
        const TextImportResult result = ImportTextSources(text, m_storePath, m_status, m_clock, &cancel);
        text = QString(); // the text can be large: free it before the reload reads the store
        if (result.stored && m_stored)
            m_stored(result);
    });
}

void TextImportQueue::enqueueJob(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        // After destruction has begun, a job is dropped without running.
        if (m_stopping)
            return;
        m_waiting.push_back(std::move(job));
        if (!m_worker.joinable())
            m_worker = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

bool TextImportQueue::busy() const
{
    std::lock_guard lock(m_mutex);
    return m_running || !m_waiting.empty();
}

void TextImportQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_running = true;
        lock.unlock();

        job(m_cancel);
        job = nullptr; // a job can hold much (a text): free it before waiting again

        lock.lock();
        m_running = false;
    }
}
