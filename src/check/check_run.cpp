#include "check/check_run.h"

#include "base/settings.h"
#include "base/status_line.h"
#include "base/check_state.h"
#include "check/pumped_wait.h"
#include "store/check_status.h"
#include "store/db_connection.h"
#include "store/source_store.h"
#include "check/stream_probe.h"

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
    m_threadDone.store(false);

    m_state.stopRequested.store(0);
    m_state.statusFilter.set(m_request.statusFilter);
    m_thread = std::thread([this] { runBody(); });
    return true;
}

void CheckRun::requestStop()
{
    m_state.stopRequested.store(1);
}

bool CheckRun::wait(int msTimeout)
{
    if (!m_thread.joinable())
        return true;
    const qint64 deadline = probeTickMs() + msTimeout;
    while (!m_threadDone.load()) {
        if (msTimeout >= 0 && probeTickMs() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_thread.join();
    return true;
}

void CheckRun::runBody()
{
    m_state.runActive.store(1);
    emit progressChanged(0, m_total);
    std::thread watchdog([this] { ProbeWatchdog(); });
    std::vector<std::thread> workers;
    for (int i = 1; i < m_request.jobs; ++i)
        workers.emplace_back([this, i] { workerLoop(i); });
    workerLoop(0);
    for (std::thread &worker : workers)
        worker.join();

    {
        std::lock_guard lock(m_watchdogMutex);
        m_state.runActive.store(0);
    }
    m_watchdogWake.notify_all();
    watchdog.join();

    m_state.stopRequested.store(1);
    const int count = m_count;
    if (m_statusLine)
        m_statusLine->setText(CheckRules::finishedText(count));
    m_threadDone.store(true);
    m_state.runThreadAlive.store(0);
    emit runFinished(count);
}

void CheckRun::workerLoop(int slotIndex)
{
    DbConnection db;
    if (!m_request.storePath.isEmpty() && QFileInfo::exists(m_request.storePath))
        db.OpenJet(m_request.storePath);

    std::shared_ptr<ProbeRecord> probe;
    bool probeFinished = false;
    while (m_state.stopRequested.load() == 0) {
        if (!probe || probe->outcomeReady()) {
            if (probe && !probeFinished) {
                storeOutcome(*probe, db);
                if (probe->hasPlayer())
                    FinishProbe(*probe, db);
                probeFinished = true;
                rowDone();
            }
            ProbeRow row;
            if (!takeNextRow(row))
                break;
            probe = StartProbe(slotIndex, row, std::move(probe));
            probeFinished = false;
        }
        PumpedWait(100);
    }
    if (probe) {
        if (!probeFinished)
            settleProbe(*probe, db);
        probe->ReleasePlayer();
    }
    std::lock_guard lock(m_slots[size_t(slotIndex)]->mutex);
    m_slots[size_t(slotIndex)]->current.reset();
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
    row = ProbeRow{m_currentRow, record.id, record.name, record.url, record.options};
    // Under the cursor lock, so that the text names the row most recently started.
    if (m_statusLine)
        m_statusLine->setText(CheckRules::runningText(m_currentRow, record.name, m_count - 1));
    return true;
}

std::shared_ptr<ProbeRecord> CheckRun::StartProbe(int slotIndex, const ProbeRow &row,
                                                  std::shared_ptr<ProbeRecord> previous)
{
    showRowStatus(row, CheckStatus::kChecking, std::uint32_t(m_settings.checkingColour.load()));
    if (previous)
        previous->ReleasePlayer();
    ProbeReporter &reporter = *this;
    auto probe = std::make_shared<ProbeRecord>(row, m_settings, m_state, reporter);
    {
        Slot &slot = *m_slots[size_t(slotIndex)];
        std::lock_guard lock(slot.mutex);
        slot.current = probe;
    }
    // The first slot's player is the one in the panel; the others stay out of sight and silent.
    // Without a panel window a windowed instance would open a window of its own: quiet as well.
    const bool onPanel = slotIndex == 0 && (!m_engine.rendersToWindow() || m_panelWindow != 0);
    probe->start(onPanel ? m_engine.panelInstance() : m_engine.quietInstance(), onPanel ? m_panelWindow : 0, !onPanel);
    return probe;
}

void CheckRun::FinishProbe(ProbeRecord &probe, DbConnection &db)
{
    if (m_settings.checkPictureSize.load() == 0) {
        PumpedWait(100);
        return;
    }
    if (!CheckStatus::isValid(probe.outcomeText()))
        return;
    const QString text = probe.MeasurePictureSize();
    showRowStatus(probe.row(), text, probe.outcomeColour());
    if (db.IsOpen())
        SourceStore::updateStatus(db, probe.row().id, text); // a failed write leaves the grid as it is
}

void CheckRun::storeOutcome(ProbeRecord &probe, DbConnection &db)
{
    const QString text = probe.outcomeText();
    if (!text.isEmpty() && db.IsOpen())
        SourceStore::updateStatus(db, probe.row().id, text);
}

void CheckRun::settleProbe(ProbeRecord &probe, DbConnection &db)
{
    // A stop leaves an open probe without outcome: its row keeps "检测中..." in the grid and its
    // old text in the store. An outcome claimed before the stop is kept, in the store too.
    if (probe.abandon())
        return;
    while (!probe.outcomeReady())
        std::this_thread::yield();
    storeOutcome(probe, db);
}

void CheckRun::rowDone()
{
    emit progressChanged(m_finishedRows.fetch_add(1) + 1, m_total);
}

void CheckRun::ProbeWatchdog()
{
    const size_t slotCount = m_slots.size();
    std::vector<std::shared_ptr<ProbeRecord>> seen(slotCount);
    std::vector<qint64> clockStart(slotCount, probeTickMs());
    std::unique_lock wakeLock(m_watchdogMutex);
    while (m_state.runActive.load() == 1) {
        wakeLock.unlock();
        for (size_t i = 0; i < slotCount; ++i) {
            std::shared_ptr<ProbeRecord> current;
            {
                std::lock_guard lock(m_slots[i]->mutex);
                current = m_slots[i]->current;
            }
            const qint64 now = probeTickMs();
            if (current != seen[i]) {
                seen[i] = std::move(current);
                clockStart[i] = now;
            } else if (current && now - clockStart[i] > m_settings.checkWaitMs.load() && !current->hasOutcome()) {
                current->RecordOutcome(CheckStatus::kTimedOut, std::uint32_t(m_settings.timeoutColour.load()));
            }
        }
        wakeLock.lock();
        m_watchdogWake.wait_for(wakeLock, std::chrono::milliseconds(200),
                                [this] { return m_state.runActive.load() != 1; });
    }
}

void CheckRun::showRowStatus(const ProbeRow &row, const QString &text, std::uint32_t colour)
{
    emit rowStatusChanged(row.id, text, quint32(colour));
}
