#include "check/ui/check_controller.h"

#include "base/check_state.h"
#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "check/check_run.h"
#include "store/ui/grid_reload.h"
#include "store/ui/source_grid.h"

#include <QProgressBar>
#include <QWidget>

CheckController::CheckController(AppContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

CheckController::~CheckController()
{
    // The window's members may be gone by now: only what this object owns is touched. The
    // program's end calls shutdown() first (context.releaseEngine), so no run is left here.
    shutdown();
}

bool CheckController::initEngine(const EngineOptions &options)
{
    return m_engine.InitEngine(options);
}

bool CheckController::runAlive() const
{
    return (m_run && m_run->isRunning()) || m_context.checkState->runThreadAlive.load() != 0;
}

void CheckController::startRun(CheckMode mode, const QString &statusFilter)
{
    CheckState &state = *m_context.checkState;
    if (runAlive()) {
        if (state.stopRequested.load() == 1)
            m_pending = std::make_pair(mode, statusFilter);
        return;
    }
    if (m_run)
        m_run->wait();

    CheckRunRequest request;
    request.mode = mode;
    request.statusFilter = statusFilter;
    request.rows = m_context.grid->snapshot();
    request.storePath = m_context.storePath;
    request.jobs = jobs ? jobs() : 1;
    if (m_engine.rendersToWindow() && m_context.probePanel)
        m_engine.setPanelWindow(m_context.probePanel->winId());

    auto run = std::make_unique<CheckRun>(m_engine, state, *m_context.settings, m_context.statusLine);
    SourceGrid *grid = m_context.grid;
    connect(
        run.get(), &CheckRun::rowStatusChanged, grid,
        [grid](qint64 id, const QString &text, quint32 colour) { grid->setStatusById(id, text, colour); },
        Qt::QueuedConnection);
    if (QProgressBar *bar = m_context.progressBar) {
        connect(
            run.get(), &CheckRun::progressChanged, bar,
            [bar](int done, int total) {
                bar->setRange(0, std::max(total, 1));
                bar->setValue(std::min(done, std::max(total, 1)));
            },
            Qt::QueuedConnection);
    }
    connect(run.get(), &CheckRun::runFinished, this, &CheckController::onRunFinished, Qt::QueuedConnection);
    if (!run->StartCheckRun(std::move(request)))
        return;
    if (QProgressBar *bar = m_context.progressBar) {
        bar->setRange(0, std::max(run->rowsToCheck(), 1));
        bar->setValue(0);
        bar->show();
    }
    m_run = std::move(run);
}

void CheckController::stop()
{
    if (m_run)
        m_run->requestStop(); // also wakes its workers
    else
        m_context.checkState->stopRequested.store(1);
}

void CheckController::onRunFinished(int count)
{
    if (m_run)
        m_run->wait(); // its thread is past its last step
    if (QProgressBar *bar = m_context.progressBar)
        bar->hide();
    // Every player of the run is released by now: a reload held back meanwhile (an import, F5)
    // is made, before a run that waited starts from the grid.
    CheckState &state = *m_context.checkState;
    if (state.reloadHeldBack.load() && !state.probeHasPlayer() && m_context.grid && m_context.statusLine) {
        // The run's end text (with any outcomes the store refused) matters more than the reload's.
        const QString endText = m_context.statusLine->text();
        ReloadSourceGrid(m_context);
        m_context.statusLine->setText(endText);
    }
    emit runFinished(count);
    if (m_pending) {
        const auto [mode, filter] = *m_pending;
        m_pending.reset();
        startRun(mode, filter);
    }
}

void CheckController::shutdown()
{
    m_pending.reset();
    if (m_run) {
        m_run->requestStop();
        m_run->wait();
        m_run.reset();
    }
    m_engine.ReleaseEngine();
}
