#pragma once

#include <QStringList>

class CheckController;
struct AppContext;

// Creates the checking engine; called once at start-up after the settings are read. When libVLC
// cannot be started it shows "播放器初始化失败！" and the program runs on without checking.
// Also sets context.releaseEngine, which stops any run and releases the engine at the end.
bool initCheckEngine(AppContext &context, const QStringList &extraEngineArguments = {});

// Gives the seven items of the "检测节目源" menu their commands.
void registerCheckCommands(AppContext &context);

// The controller of the program's check runs (made on first use, owned by the main window, or
// by the grid model where there is no window).
CheckController *checkController(AppContext &context);
