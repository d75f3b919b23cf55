#include "import/pending_import_bytes.h"

void PendingImportBytes::set(QByteArray bytes)
{
    QByteArray old;
    std::lock_guard lock(m_mutex);
    // The old buffer is freed after the lock is left.
    old.swap(m_bytes);
    m_bytes = std::move(bytes);
}

QByteArray PendingImportBytes::bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

void PendingImportBytes::clear()
{
    set(QByteArray());
}

bool PendingImportBytes::isEmpty() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes.isEmpty();
}
