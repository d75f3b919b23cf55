#pragma once

#include <QString>

#include <optional>

// Every question the program asks the user goes through this seam, so tests can answer it.
class UserPrompts
{
public:
    virtual ~UserPrompts() = default;

    static QString defaultTitle() { return QStringLiteral("信息："); }

    virtual void information(const QString &text, const QString &title) = 0;
    // OK and Cancel; true for OK.
    virtual bool confirm(const QString &text, const QString &title) = 0;
    // The typed text, or nullopt on Cancel.
    virtual std::optional<QString> askText(const QString &prompt, const QString &title, const QString &initial) = 0;
    // filter: "description|patterns|description|patterns"; result empty on Cancel.
    virtual QString askOpenFileName(const QString &title, const QString &filter, const QString &folder) = 0;
    virtual QString askSaveFileName(const QString &title, const QString &filter, const QString &folder) = 0;
};
