#pragma once

#include "check/check_rules.h"
#include "check/probe_record.h"
#include "check/probe_wake.h"
#include "store/source_record.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DbConnection;
class StatusLine;
class StreamProbe;
struct CheckState;
struct Settings;

// What a run checks: the grid's rows in grid order as they were when it started (every outcome
// goes to the store and the grid by the row's ID, so rows may change under a running check).
struct CheckRunRequest
{
    CheckMode mode = CheckMode::All;
    QString statusFilter;        // for CheckMode::ByStatus
    std::vector<SourceRow> rows; // grid order
    QString storePath;           // where outcomes are stored; empty: not stored
    int jobs = 1;                // probes at once, 1 to kMaxJobs
};

// One check run over a set of rows. With one job it walks the rows one after the other; with
// more, that many probes run at once, each with its own player, outcome and time-out. Usable
// without widgets: the window and the command line both drive it.
class CheckRun : public QObject, private ProbeReporter
{
    Q_OBJECT
public:
    static constexpr int kMaxJobs = 64;
    // Players released between two hand-backs of the heaps' free room to the system: at least
    // this many, and more with more probes at once (each hand-back holds up every thread that
    // allocates meanwhile, and with many probes those are many).
    static constexpr int kReleasesPerHeapReturn = 128;
    static constexpr int kReleasesPerHeapReturnPerJob = 8;

    CheckRun(StreamProbe &engine, CheckState &state, const Settings &settings, StatusLine *statusLine,
             QObject *parent = nullptr);
    ~CheckRun() override; // stops the run and waits for its threads

    // Sets the shared state for a new run and starts its thread; returns at once. False (and
    // nothing changed) while another run's threads, of this or any other object, still live.
    bool StartCheckRun(CheckRunRequest request);
    // Asks the run to stop and wakes its workers; it ends as soon as they have released their
    // players (a picture-size or pause step in progress is cut short).
    void requestStop();
    bool isRunning() const { return m_thread.joinable() && !m_threadDone.load(); }
    // Waits for the run's threads to end; false when msTimeout (-1: forever) ran out first.
    bool wait(int msTimeout = -1);

    int rowsToCheck() const { return m_total; }
    // Rows of the last run whose outcome could not be written to the store.
    int outcomesNotStored() const { return m_notStored.load(); }
    // Why the first of them could not be written (the store's own words), or empty.
    QString storeError() const;

signals:
    // A row's 检测信息 text and colour changed (a probe started, or an outcome): any thread.
    void rowStatusChanged(qint64 id, const QString &text, quint32 colour);
    // A row's outcome went to the store (stored) or could not (not stored); decidedAtMs and
    // storedAtMs are probeTickMs() values of the claim and of the end of the write.
    void outcomeStored(qint64 id, qint64 decidedAtMs, qint64 storedAtMs, bool stored);
    // A row's player is gone; releaseMs is how long libVLC took to stop and release it.
    void playerReleased(qint64 id, qint64 releaseMs);
    // Rows finished so far out of the rows counted at the start.
    void progressChanged(int done, int total);
    // The run is over, stopped or not; count is the number of rows taken.
    void runFinished(int count);

private:
    // One worker's place: the worker alone starts, finishes and releases its probes.
    struct Slot
    {
        ProbeWake wake; // an outcome of its probe, or a stop request
    };

    void showRowStatus(const ProbeRow &row, const QString &text, std::uint32_t colour) override;

    void runBody();
    void workerLoop(int slotIndex);
    bool stopRequested() const;
    bool takeNextRow(ProbeRow &row);
    std::unique_ptr<ProbeRecord> StartProbe(int slotIndex, const ProbeRow &row, std::unique_ptr<ProbeRecord> previous);
    void releasePlayer(ProbeRecord &probe);
    bool awaitOutcome(Slot &slot, ProbeRecord &probe);
    void FinishProbe(Slot &slot, ProbeRecord &probe, DbConnection &db, bool &stored);
    bool storeOutcome(ProbeRecord &probe, DbConnection &db);
    // Writes a row's status while the row still holds the probed address; a refusal's reason is kept.
    bool writeStatus(DbConnection &db, const ProbeRow &row, const QString &text);
    void settleProbe(Slot &slot, ProbeRecord &probe, DbConnection &db);
    void rowDone();

    StreamProbe &m_engine;
    CheckState &m_state;
    const Settings &m_settings;
    StatusLine *m_statusLine;

    CheckRunRequest m_request;
    quint64 m_panelWindow = 0;
    int m_total = 0;
    std::vector<std::unique_ptr<Slot>> m_slots;

    std::mutex m_cursorMutex; // the row search; held while no libVLC call is made
    int m_currentRow = 0;     // grid row number of the last row looked at (1 = first data row)
    int m_count = 0;          // rows taken
    std::atomic<int> m_finishedRows{0};
    std::atomic<int> m_notStored{0};
    mutable std::mutex m_storeErrorMutex;
    QString m_storeError;           // the first refused write's reason
    std::atomic<int> m_released{0}; // players released in this run
    std::atomic<bool> m_heapReturnDue{false};
    int m_releasesPerHeapReturn = kReleasesPerHeapReturn;
    std::atomic<bool> m_threadDone{false};

    std::mutex m_doneMutex; // wakes wait() at the end of the run
    std::condition_variable m_doneWake;

    std::thread m_thread;
};
