/*
 * Shared by the export commands: the save dialog goes through the prompts object, and routines run
 * on threads of their own.
 */
#include "export/export_helpers.h"

#include "base/user_prompts.h"

#include <QThread>

QString AskSaveFileName(UserPrompts &prompts, const QString &title, const QString &filter, const QString &folder)
{
    return prompts.askSaveFileName(title, filter, folder);
}

QThread *StartInBackground(std::function<void()> routine)
{
    QThread *thread = QThread::create(std::move(routine));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}
