/*
 * Declares the dialog-backed UserPrompts used when the program runs, and the filter converter that
 * its file dialogs need.
 */
#pragma once

#include "base/user_prompts.h"

// The real dialogs.
class DialogPrompts : public UserPrompts
{
public:
    void information(const QString &text, const QString &title) override;
    bool confirm(const QString &text, const QString &title) override;
    // Returns nullopt when the dialog is cancelled, and the typed text otherwise.
    std::optional<QString> askText(const QString &prompt, const QString &title, const QString &initial) override;
    QString askOpenFileName(const QString &title, const QString &filter, const QString &folder) override;
    // Never asks before an existing file would be replaced.
    QString askSaveFileName(const QString &title, const QString &filter, const QString &folder) override;
};

// "导出|*.txt;*.tv" as a Qt file-dialog filter: "导出 (*.txt *.tv)".
QString qtFileFilter(const QString &pipeFilter);
