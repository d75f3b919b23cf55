#pragma once

#include <QByteArray>

#include <mutex>

// The bytes of the file about to be imported, from the entry points to the encoding window.
// Safe to use from any thread; each read gives a whole old or new value.
class PendingImportBytes
{
public:
    void set(QByteArray bytes);
    QByteArray bytes() const;
    void clear();
    bool isEmpty() const;

private:
    mutable std::mutex m_mutex;
    QByteArray m_bytes;
};
