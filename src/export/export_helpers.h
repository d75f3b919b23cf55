#pragma once

#include <QString>

#include <functional>

class QThread;
class UserPrompts;

// The save dialog of the exports: the chosen full path, or empty text when the user cancelled.
// filter: "description|patterns|description|patterns".
QString AskSaveFileName(UserPrompts &prompts, const QString &title, const QString &filter, const QString &folder);

// Starts the routine on a new thread and returns at once. The thread deletes itself (on the
// starting thread's event loop) when the routine has ended; the returned pointer lets a caller
// wait for it, nobody has to.
QThread *StartInBackground(std::function<void()> routine);
