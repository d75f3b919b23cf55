#pragma once

#include <QString>

#include <mutex>

// A text shared between threads: a reader always gets a whole old or a whole new value.
class AtomicText
{
public:
    AtomicText() = default;
    explicit AtomicText(QString text)
        : m_text(std::move(text))
    {
    }

    QString get() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    void set(QString text)
    {
        std::lock_guard lock(m_mutex);
        m_text.swap(text);
    }

private:
    mutable std::mutex m_mutex;
    QString m_text;
};
