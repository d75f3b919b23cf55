/*
 * Guards the text with a mutex. setText emits textChanged only after unlocking, so a slot may call
 * text() without blocking.
 */
#include "base/status_line.h"

void StatusLine::setText(const QString &text)
{
    {
        std::lock_guard lock(m_mutex);
        m_text = text;
    }
    emit textChanged(text);
}

QString StatusLine::text() const
{
    std::lock_guard lock(m_mutex);
    return m_text;
}
