#pragma once

#include "command_menu.h"

#include <QString>

#include <functional>
#include <map>

class DbConnection;
class QWidget;
class SourceGrid;
class SourceGridView;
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
    QString storePath;
    CheckState *checkState = nullptr;
    UserPrompts *prompts = nullptr;
    SourceGrid *grid = nullptr;
    SourceGridView *gridView = nullptr;
    QWidget *mainWindow = nullptr;
    CommandRegistry commands;
    // Reloads the grid from the store (does nothing while a probe holds a player).
    std::function<void()> reloadGrid;
};
