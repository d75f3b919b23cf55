#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Wakes the worker that owns a probe: an outcome was claimed, or the run is asked to stop.
// notify() may come from any thread, libVLC's event threads among them. It takes only the
// wake's own lock, which the worker never holds while it calls into libVLC.
class ProbeWake
{
public:
    // Call after the change that the waiter's predicate reads has been made.
    void notify()
    {
        {
            // Taking the lock orders the change before the waiter's next test: no lost wake.
            std::lock_guard lock(m_mutex);
        }
        m_condition.notify_all();
    }

    // Waits until ready() holds or the deadline has passed; returns ready().
    template <class Predicate> bool waitUntil(std::chrono::steady_clock::time_point deadline, Predicate ready)
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_until(lock, deadline, ready);
    }

    template <class Predicate> void wait(Predicate ready)
    {
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, ready);
    }

    template <class Predicate> bool waitFor(std::chrono::milliseconds span, Predicate ready)
    {
        return waitUntil(std::chrono::steady_clock::now() + span, ready);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
};
