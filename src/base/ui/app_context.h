#pragma once

#include "base/command_menu.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>

class DbConnection;
class QProgressBar;
class QWidget;
class SourceGrid;
class SourceGridView;
class StoreWriter;
class StatusLine;
class UserPrompts;
struct CheckState;
struct Settings;

// Runs the command that a menu item names; commands are registered by their subsystems.
class CommandRegistry
{
public:
    void add(CommandId id, std::function<void()> command);
    bool has(CommandId id) const;
    // Runs the command; an item whose command is not there does nothing.
    void run(CommandId id) const;

private:
    std::map<CommandId, std::function<void()>> m_commands;
};

// The program-wide objects that the commands work with, handed to each subsystem's commands.
struct AppContext
{
    Settings *settings = nullptr;
    StatusLine *statusLine = nullptr;
    DbConnection *mainConnection = nullptr; // belongs to the UI thread; workers open their own
    // Takes the UI thread's writes so that it never waits on the store's lock; null: they run at
    // once on mainConnection.
    StoreWriter *storeWriter = nullptr;
    QString storePath;
    CheckState *checkState = nullptr;
    UserPrompts *prompts = nullptr;
    SourceGrid *grid = nullptr;
    SourceGridView *gridView = nullptr;
    QWidget *mainWindow = nullptr;
    QWidget *probePanel = nullptr;       // 检测播放板: the native window a probe plays into
    QProgressBar *progressBar = nullptr; // beside the status line, hidden unless a run shows it
    CommandRegistry commands;
    // Files dropped on the main window, in the order of the drop.
    std::function<void(const QStringList &paths)> filesDropped;
    // Whether an external player process runs (the row menu then offers to close them all).
    std::function<bool()> playerRunning;
    // Releases the checking engine when the program ends.
    std::function<void()> releaseEngine;
    // Reloads the grid from the store (does nothing while a probe holds a player).
    std::function<void()> reloadGrid;
    // Runs an import job on the import worker, after the imports started before it.
    std::function<void(std::function<void(const std::atomic<bool> &cancel)>)> queueImportJob;
    // The import of a chosen or dropped exchange file (.LSX).
    std::function<void(const QString &path)> exchangeImport;
};
