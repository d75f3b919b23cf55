#pragma once

#include "check/check_rules.h"
#include "check/stream_probe.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CheckRun;
struct AppContext;

// Binds check runs to the window: takes the grid's rows when a run starts, brings each row's
// text to the grid and the progress to the bar on the UI thread, and owns the engine.
class CheckController : public QObject
{
    Q_OBJECT
public:
    CheckController(AppContext &context, QObject *parent);
    ~CheckController() override;

    bool initEngine(const EngineOptions &options);
    StreamProbe &engine() { return m_engine; }

    // Starts a run over the grid's rows. While the previous run's threads are still finishing,
    // the start waits for them and follows at their end; during an active run it does nothing.
    void startRun(CheckMode mode, const QString &statusFilter);
    void stop();
    bool runAlive() const;
    // Stops any run, waits for its threads and releases the engine (program end).
    void shutdown();

    // Probes at once for the next run; read when a run starts.
    std::function<int()> jobs = [] { return 1; };

signals:
    void runFinished(int count);

private:
    void onRunFinished(int count);

    AppContext &m_context;
    StreamProbe m_engine;
    std::unique_ptr<CheckRun> m_run;
    std::optional<std::pair<CheckMode, QString>> m_pending;
};
