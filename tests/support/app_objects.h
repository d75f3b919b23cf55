#pragma once

#include "base/check_state.h"
#include "base/settings.h"
#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "scripted_prompts.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"

#include <QStringList>

#include <memory>

class DbConnection;

// The program-wide objects a command works with, as the main window owns them: settings, status
// line, check state, scripted prompts and the grid, wired into one context on the given store
// connection. The grid view is made on request (it needs a widget application). Every status
// text is kept in shown. For tests and benchmarks alike.
struct AppObjects
{
    enum class View { None, Grid };

    Settings settings;
    StatusLine status;
    CheckState checkState;
    ScriptedPrompts prompts;
    std::unique_ptr<SourceGrid> grid;
    std::unique_ptr<SourceGridView> view;
    AppContext context;
    QStringList shown;

    AppObjects(DbConnection *connection, const QString &storePath, View withView = View::None)
        : grid(std::make_unique<SourceGrid>(settings))
    {
        if (withView == View::Grid) {
            view = std::make_unique<SourceGridView>();
            view->setSourceGrid(grid.get());
        }
        context.settings = &settings;
        context.statusLine = &status;
        context.mainConnection = connection;
        context.storePath = storePath;
        context.checkState = &checkState;
        context.prompts = &prompts;
        context.grid = grid.get();
        context.gridView = view.get();
        QObject::connect(&status, &StatusLine::textChanged, &status, [this](const QString &text) { shown << text; });
    }
    AppObjects(const AppObjects &) = delete;
    AppObjects &operator=(const AppObjects &) = delete;

    ~AppObjects()
    {
        view.reset(); // before the grid it shows
        grid.reset();
    }
};
