#pragma once

#include <QObject>
#include <QString>

#include <mutex>

// The one-line status text that every long command writes to. Settable from any thread: the
// last writer's text stays, and the label is told on its own thread (queued signal).
class StatusLine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void setText(const QString &text);
    QString text() const;

signals:
    void textChanged(const QString &text);

private:
    mutable std::mutex m_mutex;
    QString m_text;
};
