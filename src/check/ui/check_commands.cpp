/*
 * Binds the application context to one check controller and its engine. `checkController` finds or
 * creates the controller as a direct child of the main window, or of the grid when there is no
 * window. `initCheckEngine` starts its engine and installs `context.releaseEngine`.
 * `registerCheckCommands` binds the menu commands to start or stop runs. Each command looks the
 * controller up when it fires rather than keeping a pointer, so a controller made after
 * registration is still found.
 */
#include "check/ui/check_commands.h"

#include "base/check_state.h"
#include "base/ui/app_context.h"
#include "base/user_prompts.h"
#include "check/ui/check_controller.h"
#include "store/check_status.h"
#include "store/ui/source_grid.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

CheckController *checkController(AppContext &context)
{
    // Start-up makes the engine before the grid exists: the main window owns the controller.
    QObject *owner = context.mainWindow ? static_cast<QObject *>(context.mainWindow) : context.grid;
    // With neither a window nor a grid there is no owner. Callers then take `nullptr` as "no
    // checking": `initCheckEngine` returns false, and the commands do nothing or only set the
    // shared stop flag.
    if (!owner)
        return nullptr;
    // Only direct children are searched. The first call creates the controller and every later
    // call with the same owner returns that one.
    if (auto *existing = owner->findChild<CheckController *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new CheckController(context, owner);
}

bool initCheckEngine(AppContext &context, const QStringList &extraEngineArguments)
{
    CheckController *controller = checkController(context);
    if (!controller)
        return false;
    EngineOptions options;
    // Only an X11 window can take the panel player's picture; anywhere else it draws nowhere.
    options.nativeWindow = QGuiApplication::platformName() == QStringLiteral("xcb");
    options.extraArguments = extraEngineArguments;
    const bool ok = controller->initEngine(options);
    if (!ok && context.prompts)
        context.prompts->information(QStringLiteral("播放器初始化失败！"), UserPrompts::defaultTitle());
    // A `QPointer` is captured, so calling `releaseEngine` after the owner has deleted the
    // controller does nothing. The hook is set even when the engine failed to start.
    context.releaseEngine = [controller = QPointer<CheckController>(controller)] {
        if (controller)
            controller->shutdown();
    };
    return ok;
}

void registerCheckCommands(AppContext &context)
{
    // The context is captured by reference, so it must outlive the command table. The mode and
    // filter are copied into each command.
    const auto addStart = [&context](CommandId id, CheckMode mode, const QString &filter) {
        context.commands.add(id, [&context, mode, filter] {
            if (CheckController *controller = checkController(context))
                controller->startRun(mode, filter);
        });
    };
    addStart(CommandId::CheckAll, CheckMode::All, QString());
    addStart(CommandId::CheckTicked, CheckMode::Ticked, QString());
    addStart(CommandId::CheckTimedOut, CheckMode::ByStatus, CheckStatus::kTimedOut);
    addStart(CommandId::CheckFailed, CheckMode::ByStatus, CheckStatus::kFailed);
    addStart(CommandId::CheckValid, CheckMode::ByStatus, CheckStatus::kValid);
    addStart(CommandId::CheckUnchecked, CheckMode::Unchecked, QString());
    // Without a controller the stop request is kept only in the shared `checkState` flag.
    context.commands.add(CommandId::CheckStop, [&context] {
        if (CheckController *controller = checkController(context))
            controller->stop();
        else
            context.checkState->stopRequested.store(1);
    });
}
