/*
 * Records status texts from any thread: the direct connection runs the lambda on the emitting
 * thread, so no event loop is needed, and the mutex keeps the list whole while texts() copies it.
 */
#pragma once

#include "base/status_line.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

// Every text written to a StatusLine, from any thread, in order.
class StatusRecorder
{
public:
    explicit StatusRecorder(StatusLine &status)
    {
        QObject::connect(
            &status, &StatusLine::textChanged, &m_receiver,
            [this](const QString &text) {
                QMutexLocker lock(&m_mutex);
                m_texts << text;
            },
            Qt::DirectConnection);
    }
    QStringList texts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }

private:
    // Context object of the connection: destroyed with the recorder, it cuts the connection so the
    // lambda never reaches a dead this.
    QObject m_receiver;
    mutable QMutex m_mutex;
    QStringList m_texts;
};
