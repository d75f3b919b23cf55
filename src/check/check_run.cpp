#include "check/check_run.h"

#include "base/check_state.h"
#include "base/heap_tuning.h"
#include "base/settings.h"
#include "base/status_line.h"
#include "check/stream_probe.h"
#include "store/check_status.h"
#include "store/db_connection.h"
#include "store/source_store.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>

CheckRun::CheckRun(StreamProbe &engine, CheckState &state, const Settings &settings, StatusLine *statusLine,
                   QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_state(state)
    , m_settings(settings)
    , m_statusLine(statusLine)
{
}

CheckRun::~CheckRun()
{
    if (m_thread.joinable()) {
        if (!m_threadDone.load())
            requestStop();
        m_thread.join();
    }
}

bool CheckRun::StartCheckRun(CheckRunRequest request)
{
    if (m_thread.joinable()) {
        if (!m_threadDone.load())
            return false;
        m_thread.join();
    }
    // Two runs never share the state: the previous run's threads must all have ended.
    int free = 0;
    if (!m_state.runThreadAlive.compare_exchange_strong(free, 1))
        return false;

    m_request = std::move(request);
    m_request.jobs = std::clamp(m_request.jobs, 1, kMaxJobs);
    m_total = m_request.mode == CheckMode::All
                  ? int(m_request.rows.size())
                  : CheckRules::countQualifying(m_request.mode, m_request.rows, m_request.statusFilter);
    m_panelWindow = m_engine.rendersToWindow() ? m_engine.panelWindow() : 0;
    m_slots.clear();
    for (int i = 0; i < m_request.jobs; ++i)
        m_slots.push_back(std::make_unique<Slot>());
    m_currentRow = 0;
    m_count = 0;
    m_finishedRows.store(0);
    m_notStored.store(0);
    {
        std::lock_guard lock(m_storeErrorMutex);
        m_storeError.clear();
    }
    m_released.store(0);
    m_heapReturnDue.store(false);
    m_releasesPerHeapReturn = std::max(kReleasesPerHeapReturn, kReleasesPerHeapReturnPerJob * m_request.jobs);
    m_threadDone.store(false);

    m_state.stopRequested.store(0);
    m_state.statusFilter.set(m_request.statusFilter);
    m_thread = std::thread([this] { runBody(); });
    return true;
}

void CheckRun::requestStop()
{
    m_state.stopRequested.store(1);
    for (const std::unique_ptr<Slot> &slot : m_slots)
        slot->wake.notify();
}

bool CheckRun::wait(int msTimeout)
{
    if (!m_thread.joinable())
        return true;
    {
        std::unique_lock lock(m_doneMutex);
        const auto done = [this] { return m_threadDone.load(); };
        if (msTimeout < 0)
            m_doneWake.wait(lock, done);
        else if (!m_doneWake.wait_for(lock, std::chrono::milliseconds(msTimeout), done))
            return false;
    }
    m_thread.join();
    return true;
}

void CheckRun::runBody()
{
    m_state.runActive.store(1);
    emit progressChanged(0, m_total);
    std::vector<std::thread> workers;
    for (int i = 1; i < m_request.jobs; ++i)
        workers.emplace_back([this, i] { workerLoop(i); });
    workerLoop(0);
    for (std::thread &worker : workers)
        worker.join();
    m_state.runActive.store(0);
    // Every player is gone: what their threads freed goes back, the free top of the main heap
    // too (players' threads use that heap as well), so the next run starts as lean as this one.
    if (!stopRequested())
        returnFreeHeapToSystem(0);

    m_state.stopRequested.store(1);
    const int count = m_count;
    if (m_statusLine) {
        const int notStored = m_notStored.load();
        m_statusLine->setText(notStored == 0 ? CheckRules::finishedText(count)
                                             : CheckRules::finishedNotStoredText(count, notStored, storeError()));
    }
    {
        std::lock_guard lock(m_doneMutex);
        m_threadDone.store(true);
    }
    m_state.runThreadAlive.store(0);
    m_doneWake.notify_all();
    emit runFinished(count);
}

bool CheckRun::stopRequested() const
{
    return m_state.stopRequested.load() != 0;
}

void CheckRun::workerLoop(int slotIndex)
{
    Slot &slot = *m_slots[size_t(slotIndex)];
    DbConnection db;
    if (!m_request.storePath.isEmpty() && QFileInfo::exists(m_request.storePath))
        db.OpenJet(m_request.storePath);

    // The last probe with its outcome in: its player plays on, muted, until the next row is taken.
    std::unique_ptr<ProbeRecord> finished;
    ProbeRow row;
    while (!stopRequested() && takeNextRow(row)) {
        std::unique_ptr<ProbeRecord> probe = StartProbe(slotIndex, row, std::move(finished));
        if (!awaitOutcome(slot, *probe)) {
            settleProbe(slot, *probe, db);
            releasePlayer(*probe);
            return;
        }
        if (CheckStatus::isValid(probe->outcomeText()))
            probe->silence();
        bool stored = storeOutcome(*probe, db);
        // The outcome is in: the listener has nothing more to say.
        probe->retireListener();
        if (probe->hasPlayer())
            FinishProbe(slot, *probe, db, stored);
        if (!stored)
            m_notStored.fetch_add(1);
        rowDone();
        finished = std::move(probe);
        // The heaps keep what players' threads freed and, source after source, fragment further.
        // Handing the free room back now and then bounds the run's memory by the probes at once,
        // whatever the length of the list. Done between rows, so no probe's start waits for it.
        if (m_heapReturnDue.exchange(false) && !stopRequested())
            returnFreeHeapToSystem();
    }
    if (finished)
        releasePlayer(*finished);
}

void CheckRun::releasePlayer(ProbeRecord &probe)
{
    if (!probe.hasPlayer())
        return;
    const qint64 start = probeTickMs();
    probe.ReleasePlayer();
    emit playerReleased(probe.row().id, probeTickMs() - start);
    if ((m_released.fetch_add(1) + 1) % m_releasesPerHeapReturn == 0)
        m_heapReturnDue.store(true);
}

bool CheckRun::takeNextRow(ProbeRow &row)
{
    std::lock_guard lock(m_cursorMutex);
    const std::vector<SourceRow> &rows = m_request.rows;
    const int last = int(rows.size());
    if (++m_currentRow > last)
        return false;
    if (m_request.mode != CheckMode::All) {
        while (!CheckRules::qualifies(m_request.mode, rows[size_t(m_currentRow - 1)], m_request.statusFilter)) {
            if (m_state.stopRequested.load() == 1 || ++m_currentRow > last)
                return false;
        }
        if (m_state.stopRequested.load() == 1)
            return false;
    }
    ++m_count;
    const SourceRecord &record = rows[size_t(m_currentRow - 1)].record;
    row = ProbeRow{m_currentRow, record.id, record.name, record.url, record.options()};
    // Under the cursor lock, so that the text names the row most recently started.
    if (m_statusLine)
        m_statusLine->setText(CheckRules::runningText(m_currentRow, record.name, m_count - 1));
    return true;
}

std::unique_ptr<ProbeRecord> CheckRun::StartProbe(int slotIndex, const ProbeRow &row,
                                                  std::unique_ptr<ProbeRecord> previous)
{
    showRowStatus(row, CheckStatus::kChecking, std::uint32_t(m_settings.checkingColour.load()));
    if (previous)
        releasePlayer(*previous);
    ProbeReporter &reporter = *this;
    auto probe = std::make_unique<ProbeRecord>(row, m_settings, m_state, reporter, &m_slots[size_t(slotIndex)]->wake);
    // The first slot's player is the one in the panel; the others stay out of sight and silent.
    // Without a panel window a windowed instance would open a window of its own: quiet as well.
    const bool onPanel = slotIndex == 0 && (!m_engine.rendersToWindow() || m_panelWindow != 0);
    probe->start(onPanel ? m_engine.panelInstance() : m_engine.quietInstance(), onPanel ? m_panelWindow : 0, !onPanel);
    return probe;
}

bool CheckRun::awaitOutcome(Slot &slot, ProbeRecord &probe)
{
    using namespace std::chrono;
    // The check wait counts from the probe's start. It is read again whenever a wait ends, so a
    // longer wait set meanwhile still holds for the probe already waiting.
    const auto decided = [&] { return stopRequested() || probe.outcomeReady(); };
    while (!decided()) {
        const qint64 timeOutAt = probe.startedAtMs() + m_settings.checkWaitMs.load() + 1; // strictly after
        if (probeTickMs() >= timeOutAt) {
            // An event may claim first; then its outcome stands and is only waited for.
            probe.RecordOutcome(CheckStatus::kTimedOut, std::uint32_t(m_settings.timeoutColour.load()));
            continue;
        }
        slot.wake.waitUntil(steady_clock::time_point(milliseconds(timeOutAt)), decided);
    }
    return !stopRequested();
}

void CheckRun::FinishProbe(Slot &slot, ProbeRecord &probe, DbConnection &db, bool &stored)
{
    if (m_settings.checkPictureSize.load() == 0) {
        slot.wake.waitFor(std::chrono::milliseconds(100), [this] { return stopRequested(); });
        return;
    }
    if (!CheckStatus::isValid(probe.outcomeText()))
        return;
    const QString text = probe.MeasurePictureSize();
    showRowStatus(probe.row(), text, probe.outcomeColour());
    if (!m_request.storePath.isEmpty())
        stored = stored && writeStatus(db, probe.row(), text);
}

bool CheckRun::storeOutcome(ProbeRecord &probe, DbConnection &db)
{
    const QString text = probe.outcomeText();
    if (text.isEmpty() || m_request.storePath.isEmpty())
        return true;
    const bool stored = writeStatus(db, probe.row(), text);
    emit outcomeStored(probe.row().id, probe.decidedAtMs(), probeTickMs(), stored);
    return stored;
}

bool CheckRun::writeStatus(DbConnection &db, const ProbeRow &row, const QString &text)
{
    QString error;
    if (db.IsOpen() && SourceStore::updateStatus(db, row.id, row.url, text, &error))
        return true;
    std::lock_guard lock(m_storeErrorMutex);
    if (m_storeError.isEmpty())
        m_storeError = error.isEmpty() ? db.LastError() : error;
    return false;
}

QString CheckRun::storeError() const
{
    std::lock_guard lock(m_storeErrorMutex);
    return m_storeError;
}

void CheckRun::settleProbe(Slot &slot, ProbeRecord &probe, DbConnection &db)
{
    // A stop leaves an open probe without outcome: its row keeps "检测中..." in the grid and its
    // old text in the store. An outcome claimed before the stop is kept, in the store too.
    if (probe.abandon())
        return;
    // The claimer is between its claim and its text; it wakes the slot when done.
    slot.wake.wait([&] { return probe.outcomeReady(); });
    if (!storeOutcome(probe, db))
        m_notStored.fetch_add(1);
}

void CheckRun::rowDone()
{
    emit progressChanged(m_finishedRows.fetch_add(1) + 1, m_total);
}

void CheckRun::showRowStatus(const ProbeRow &row, const QString &text, std::uint32_t colour)
{
    emit rowStatusChanged(row.id, text, quint32(colour));
}
