/*
 * Runs the command-line check. It validates the mode, `--jobs` and `--timeout`, opens the program
 * folder, reads every source row, starts a windowless engine and a `CheckRun`, then polls the run
 * until it ends while printing progress. Row texts arrive on the run's threads through direct
 * connections into a `CheckTally`, which the polling loop drains. SIGINT is redirected only while
 * `InterruptGuard` is alive. After the run the store is read back to count outcomes it did not
 * keep. A lost outcome ends with `kExitFailed` even after Ctrl-C; otherwise an interrupt gives
 * `kExitInterrupted`.
 */
#include "cli/cli_commands.h"

#include "base/check_state.h"
#include "check/check_run.h"
#include "check/stream_probe.h"
#include "cli/check_tally.h"
#include "cli/cli_home.h"
#include "cli/cli_output.h"
#include "cli/source_listing.h"
#include "store/source_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <limits>

using namespace CliArguments;

namespace CliCommands {

namespace {

// Ctrl-C asks the run to stop; a second one ends the process at once.
std::atomic<int> g_interrupts{0};
// The handler touches nothing but this counter. A lock-free atomic is what the standard lets a
// signal handler use.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onInterrupt(int)
{
    // `fetch_add` returns the old count. The first Ctrl-C sees 0 and is only recorded; the second
    // sees 1 and leaves through `_Exit`, which runs no destructors or exit handlers.
    if (g_interrupts.fetch_add(1) > 0)
        std::_Exit(kExitInterrupted);
}

class InterruptGuard
{
public:
    InterruptGuard()
    {
        // The counter is reset before the handler goes in, so an earlier run's Ctrl-C cannot mark
        // this run as interrupted.
        g_interrupts.store(0);
        m_previous = std::signal(SIGINT, onInterrupt);
    }
    // Restores the handler that was there before on every exit from `checkSources`, including
    // early returns.
    ~InterruptGuard() { std::signal(SIGINT, m_previous); }
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;

    bool interrupted() const { return g_interrupts.load() > 0; }

private:
    void (*m_previous)(int) = nullptr;
};

int usage(const QString &error)
{
    CliOutput::error(error);
    return kExitUsage;
}

// A whole decimal number within [low, high]; nullopt for anything else.
std::optional<int> wholeNumber(const QString &text, int low, int high)
{
    bool ok = false;
    // Parses in base 10 after trimming. " 8 " gives 8, while "8a" or "0x10" fail; with low = 1,
    // "0" also gives `nullopt`.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// The finished rows whose text the store does not hold; rows removed or pointed at another
// address meanwhile (by the window) do not count. -1 when the store cannot be read.
int outcomesNotStored(CliHome &home, const CheckTally &tally, const QHash<qint64, const SourceRecord *> &probed)
{
    std::vector<SourceRow> rows;
    if (!SourceStore::readAll(home.connection, rows))
        return -1;
    // These pointers point into the local `rows`, so they are valid only until this function
    // returns.
    QHash<qint64, const SourceRecord *> stored;
    for (const SourceRow &row : rows)
        stored.insert(row.record.id, &row.record);
    int lost = 0;
    for (const CheckTally::FinishedRow &row : tally.finishedRows()) {
        const SourceRecord *now = stored.value(row.id);
        const SourceRecord *then = probed.value(row.id);
        // A row is lost only when it still exists, still has the address that was probed, and its
        // stored text differs from the last text the tally saw. Rows deleted or re-pointed in the
        // meantime are not counted.
        if (now && then && now->url == then->url && now->status != row.status)
            ++lost;
    }
    return lost;
}

} // namespace

int checkSources(const ParsedCommand &command)
{
    // Counts the mode flags given. `--all --unchecked` gives 2 and is a usage error; none gives 0
    // and leaves the default `Unchecked` set below.
    const int modes = int(command.has(QStringLiteral("all"))) + int(command.has(QStringLiteral("status")))
                      + int(command.has(QStringLiteral("unchecked")));
    if (modes > 1)
        return usage(QStringLiteral("--all、--status、--unchecked 只能选一个"));

    CheckRunRequest request;
    request.mode = CheckMode::Unchecked;
    if (command.has(QStringLiteral("all"))) {
        request.mode = CheckMode::All;
    } else if (command.has(QStringLiteral("status"))) {
        const QString text = command.value(QStringLiteral("status"));
        if (text.isEmpty())
            return usage(QStringLiteral("--status 的文本不能为空"));
        // A known status name becomes its canonical word. The unchecked name switches the mode
        // instead of filtering. Any other text is used unchanged as the filter.
        const auto choice = SourceListing::statusChoiceFromName(text);
        if (choice == SourceListing::StatusChoice::Unchecked) {
            request.mode = CheckMode::Unchecked;
        } else {
            request.mode = CheckMode::ByStatus;
            request.statusFilter = choice ? SourceListing::statusWord(*choice) : text;
        }
    }
    std::optional<int> jobs;
    if (command.has(QStringLiteral("jobs"))) {
        jobs = wholeNumber(command.value(QStringLiteral("jobs")), 1, CheckRun::kMaxJobs);
        if (!jobs)
            return usage(QStringLiteral("--jobs 须是 1 到 %1 的整数，不是“%2”")
                             .arg(CheckRun::kMaxJobs)
                             .arg(command.value(QStringLiteral("jobs"))));
    }
    std::optional<int> timeoutMs;
    if (command.has(QStringLiteral("timeout"))) {
        // Any positive millisecond count up to `INT_MAX` is accepted.
        timeoutMs = wholeNumber(command.value(QStringLiteral("timeout")), 1, std::numeric_limits<int>::max());
        if (!timeoutMs)
            return usage(
                QStringLiteral("--timeout 须是正整数（毫秒），不是“%1”").arg(command.value(QStringLiteral("timeout"))));
    }

    CliHome home;
    if (const QString error = openHome(command.home, home); !error.isEmpty()) {
        CliOutput::error(error);
        return kExitFailed;
    }
    // Options apply to this run only; pz.ini is never written.
    Settings &settings = home.settings;
    // These stores change only the in-memory settings of this process.
    if (timeoutMs)
        settings.checkWaitMs.store(*timeoutMs);
    if (command.has(QStringLiteral("size")))
        settings.checkPictureSize.store(1);
    if (command.has(QStringLiteral("delay")))
        settings.showDelay.store(1);
    // A value taken from the settings is not range-checked here. The start line below shows it
    // capped at `kMaxJobs`.
    request.jobs = jobs ? *jobs : settings.checkJobs.load();
    request.storePath = home.storePath;
    std::vector<SourceRow> rows; // kept for the names and addresses of the output lines
    QString readError;
    if (!SourceStore::readAll(home.connection, rows, &readError)) {
        CliOutput::error(QStringLiteral("读取节目源失败: ") + readError);
        return kExitFailed;
    }
    // The request gets its own copy. `rows` stays alive so the `records` pointers remain valid for
    // output and the read-back.
    request.rows = rows;
    QHash<qint64, const SourceRecord *> records;
    for (const SourceRow &row : rows)
        records.insert(row.record.id, &row.record);

    // Without a window: players draw into nothing and play no sound.
    StreamProbe engine;
    // Default options leave `nativeWindow` off, so no window is needed.
    if (!engine.InitEngine(EngineOptions{})) {
        CliOutput::error(QStringLiteral("播放器初始化失败！"));
        return kExitFailed;
    }
    CheckState state;
    state.stopRequested.store(1);
    // With size measurement on, a valid row counts as finished only once its size text follows.
    CheckTally tally(settings.checkPictureSize.load() != 0);
    // Written by `runFinished` on the run's thread and read after the loop, hence atomic.
    std::atomic<int> taken{0};
    const int jobCount = request.jobs;

    InterruptGuard interrupts;
    // A null status line: this run reports only through its signals.
    CheckRun run(engine, state, settings, nullptr);
    // `DirectConnection` runs the lambda on whichever thread emits. Nothing here runs an event
    // loop that could deliver queued calls, and the tally locks for itself.
    QObject::connect(
        &run, &CheckRun::rowStatusChanged, &run,
        [&tally](qint64 id, const QString &text, quint32) { tally.rowStatus(id, text); }, Qt::DirectConnection);
    QObject::connect(
        &run, &CheckRun::runFinished, &run, [&taken](int count) { taken.store(count); }, Qt::DirectConnection);
    if (!run.StartCheckRun(std::move(request))) {
        CliOutput::error(QStringLiteral("检测无法开始"));
        return kExitFailed;
    }
    // The number of rows the mode selected, not the number of rows read.
    const int total = run.rowsToCheck();
    CliOutput::line(QStringLiteral("开始检测: %1 条  同时 %2 个  超时 %3 毫秒")
                        .arg(total)
                        .arg(std::min(jobCount, CheckRun::kMaxJobs))
                        .arg(settings.checkWaitMs.load()));

    const bool terminal = CliOutput::stdoutIsTerminal();
    QElapsedTimer clock;
    clock.start();
    int printed = 0;
    // Drains newly finished rows on every call, even on a terminal where they are dropped, so the
    // list never grows. A terminal gets one bar line redrawn with `\r` and cleared to the end with
    // `\x1b[K`. Other output gets one numbered line per row, with `printed` counting across calls.
    auto show = [&] {
        const std::vector<CheckTally::FinishedRow> finished = tally.takeFinished();
        if (terminal) {
            CliOutput::raw(QStringLiteral("\r") + CheckProgress::barLine(tally.counts(), total, clock.elapsed())
                           + QStringLiteral("\x1b[K"));
            return;
        }
        for (const CheckTally::FinishedRow &row : finished) {
            const SourceRecord *record = records.value(row.id);
            CliOutput::line(CheckProgress::finishedLine(++printed, total, row.id, row.status,
                                                        record ? record->name : QString(),
                                                        record ? record->url : QString()));
        }
    };
    bool stopping = false;
    // `wait(ms)` returns false while the run is still going. The loop polls every 200 ms on a
    // terminal and every 100 ms otherwise.
    while (!run.wait(terminal ? 200 : 100)) {
        // `stopping` makes sure the stop is asked for and announced once, however often the loop
        // goes round. The bar line is cleared first so the message starts on a clean line.
        if (interrupts.interrupted() && !stopping) {
            stopping = true;
            run.requestStop();
            if (terminal)
                CliOutput::raw(QStringLiteral("\r\x1b[K"));
            CliOutput::line(QStringLiteral("正在停止检测..."));
        }
        show();
    }
    // Rows still awaiting a size are finished with their valid text before the last drain, so they
    // appear in the output and the counts.
    tally.settle();
    show();
    // Ends the bar line so the summary starts on its own line.
    if (terminal)
        CliOutput::raw(QStringLiteral("\n"));

    CliOutput::line(CheckRules::finishedText(taken.load()));
    CliOutput::line(CheckProgress::countsLine(tally.counts(), clock.elapsed()));
    // The run does not report a write the store refused; a check whose outcomes are not in the
    // store has failed, however well the streams played.
    if (const int lost = outcomesNotStored(home, tally, records); lost != 0) {
        // Negative means the store could not be read back at all.
        if (lost < 0)
            CliOutput::error(QStringLiteral("无法读回检测结果: ") + home.connection.LastError());
        else
            CliOutput::error(
                QStringLiteral("%1 条检测结果未能存入 %2%3")
                    .arg(lost)
                    .arg(QDir::toNativeSeparators(home.storePath),
                         run.storeError().isEmpty() ? QString() : QStringLiteral("（%1）").arg(run.storeError())));
        // Lost outcomes win over an interrupt: the exit is `kExitFailed` even after Ctrl-C.
        return kExitFailed;
    }
    if (interrupts.interrupted()) {
        // Only reached when every outcome was stored. Unfinished rows keep their previous text.
        CliOutput::line(QStringLiteral("检测已中断: %1 条未完成，保持原检测信息").arg(tally.unfinished()));
        return kExitInterrupted;
    }
    return kExitOk;
}

} // namespace CliCommands
