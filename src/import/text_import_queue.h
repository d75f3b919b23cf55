#pragma once

#include "import/add_time.h"
#include "import/text_import.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class StatusLine;

// Runs imports one after another on a worker thread of its own: text imports and any other import
// job (exchange files). An import started while another runs waits for it, so two imports never
// interleave their rows or their status texts.
class TextImportQueue
{
public:
    // stored is called on the worker after each import whose records are in the store.
    TextImportQueue(QString storePath, StatusLine &status, ImportClock clock,
                    std::function<void(const TextImportResult &)> stored);
    // Cancels the running import (its rows are rolled back) and the waiting ones, and waits for
    // the worker to end.
    ~TextImportQueue();
    TextImportQueue(const TextImportQueue &) = delete;
    TextImportQueue &operator=(const TextImportQueue &) = delete;

    void enqueue(QString text);
    // A job runs on the worker in its turn; it should stop early once cancel is set.
    using Job = std::function<void(const std::atomic<bool> &cancel)>;
    void enqueueJob(Job job);
    // An import runs or waits.
    bool busy() const;

private:
    void run();

    const QString m_storePath;
    StatusLine &m_status;
    const ImportClock m_clock;
    const std::function<void(const TextImportResult &)> m_stored;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_waiting;
    bool m_running = false;
    bool m_stopping = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
};
