// One check run over local streams of every kind, served on 127.0.0.1.
// Usage: bench_check_run [--sources N] [--jobs J] [--wait MS] [--valid-only] [--runs R]
// Prints one line per run: sources, jobs, wall, CPU, peak memory, verdicts, per-source figures,
// how long outcomes took from their deciding event to the store, a digest of every verdict in row
// order (equal digests: equal verdicts), and the resident memory, open file descriptors and
// threads of the process after the run. --valid-only: every source is a playing stream. --runs:
// that many runs one after the other in this process (first comes a line with the descriptors and
// threads before the first run). The heap is set up as the program sets it up.
#include "base/check_state.h"
#include "base/heap_tuning.h"
#include "base/settings.h"
#include "base/status_line.h"
#include "check/check_run.h"
#include "check/probe_record.h"
#include "check/stream_probe.h"
#include "peers/stream_peers.h"
#include "store/db_connection.h"
#include "store/source_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

int argValue(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A figure of this process's /proc status in MB (VmHWM: peak resident, VmRSS: resident now), or
// as a plain count (Threads).
double statusFigure(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(key).append(':'))) {
            const double value = line.mid(key.size() + 1).trimmed().split(' ').first().toDouble();
            return line.endsWith(" kB") ? value / 1024.0 : value;
        }
    return -1;
}

double peakMb()
{
    return statusFigure("VmHWM");
}

int openFds()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

} // namespace

int main(int argc, char **argv)
{
    useHugePagesForHeap();
    limitThreadHeaps();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int sources = argValue(args, QStringLiteral("--sources"), 100);
    const int jobs = argValue(args, QStringLiteral("--jobs"), 1);
    const int waitMs = argValue(args, QStringLiteral("--wait"), 3000);
    const bool validOnly = args.contains(QStringLiteral("--valid-only"));
    const int runs = std::max(1, argValue(args, QStringLiteral("--runs"), 1));

    StreamPeers peers;
    if (!peers.start()) {
        std::fprintf(stderr, "cannot start the local peers\n");
        return 1;
    }
    QTemporaryDir dir;
    DbConnection connection;
    const QString storePath = dir.path() + QStringLiteral("/节目源.mdb");
    if (!SourceStore::openStore(connection, storePath).isEmpty())
        return 1;
    connection.BeginTrans();
    for (int i = 0; i < sources; ++i) {
        const int v = i + 1;
        const QString urls[] = {peers.validTs(v), peers.audioOnlyTs(v), peers.hlsPlaylist(v), peers.notFound(v),
                                peers.refused(),  peers.silent(v),      peers.htmlPage(v)};
        connection.Execute(
            QStringLiteral("INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("台%1").arg(v), validOnly ? urls[0] : urls[i % 7], QStringLiteral("2014年7月6日"),
             QVariant()});
    }
    connection.CommitTrans();
    std::vector<SourceRow> rows;
    SourceStore::readAll(connection, rows);

    Settings settings;
    settings.checkWaitMs = waitMs;
    CheckState state;
    state.stopRequested = 1;
    StatusLine statusLine;
    StreamProbe engine;
    if (!engine.InitEngine(EngineOptions{})) {
        std::fprintf(stderr, "libVLC cannot start\n");
        return 1;
    }

    // When each row was started and when its outcome came, for the per-source figures.
    std::mutex mutex;
    std::map<qint64, qint64> startedAt, outcomeAt;
    std::map<qint64, QString> verdicts;
    std::vector<qint64> storeLagMs;
    int notStored = 0;
    CheckRun check(engine, state, settings, &statusLine);
    QObject::connect(
        &check, &CheckRun::rowStatusChanged, &check,
        [&](qint64 id, const QString &text, quint32) {
            std::lock_guard lock(mutex);
            if (text == QStringLiteral("检测中...")) {
                startedAt[id] = probeTickMs();
            } else if (!outcomeAt.count(id)) {
                outcomeAt[id] = probeTickMs();
                verdicts[id] = text;
            }
        },
        Qt::DirectConnection);

    QObject::connect(
        &check, &CheckRun::outcomeStored, &check,
        [&](qint64, qint64 decidedAtMs, qint64 storedAtMs, bool stored) {
            std::lock_guard lock(mutex);
            storeLagMs.push_back(storedAtMs - decidedAtMs);
            notStored += stored ? 0 : 1;
        },
        Qt::DirectConnection);

    std::vector<std::pair<qint64, qint64>> releases; // when each ended, how long it took
    QObject::connect(
        &check, &CheckRun::playerReleased, &check,
        [&](qint64, qint64 releaseMs) {
            std::lock_guard lock(mutex);
            releases.emplace_back(probeTickMs(), releaseMs);
        },
        Qt::DirectConnection);

    if (runs > 1)
        std::printf("before: fds=%d threads=%.0f\n", openFds(), statusFigure("Threads"));
    bool complete = true;
    for (int run = 1; run <= runs; ++run) {
        {
            std::lock_guard lock(mutex);
            startedAt.clear();
            outcomeAt.clear();
            verdicts.clear();
            storeLagMs.clear();
            releases.clear();
            notStored = 0;
        }
        CheckRunRequest request;
        request.rows = rows;
        request.storePath = storePath;
        request.jobs = jobs;
        const double cpu0 = cpuSeconds();
        const qint64 t0 = probeTickMs();
        check.StartCheckRun(request);
        check.wait();
        const qint64 wallMs = probeTickMs() - t0;
        const double cpu = cpuSeconds() - cpu0;

        int valid = 0, failed = 0, timedOut = 0;
        qint64 probeMsSum = 0, validMsSum = 0;
        QByteArray digestInput;
        for (const SourceRow &row : rows) {
            const qint64 id = row.record.id;
            const QString verdict = verdicts.count(id) ? verdicts[id] : QStringLiteral("?");
            digestInput += verdict.toUtf8() + '\n';
            const qint64 spent = outcomeAt.count(id) && startedAt.count(id) ? outcomeAt[id] - startedAt[id] : 0;
            probeMsSum += spent;
            if (verdict == QStringLiteral("有效")) {
                ++valid;
                validMsSum += spent;
            } else if (verdict == QStringLiteral("失效")) {
                ++failed;
            } else if (verdict == QStringLiteral("超时")) {
                ++timedOut;
            }
        }
        // A player is released once the next row is taken, inside that row's start-to-outcome time;
        // only the releases after the last outcome fall outside it.
        qint64 lastOutcome = 0;
        for (const auto &[id, at] : outcomeAt)
            lastOutcome = std::max(lastOutcome, at);
        qint64 releaseMsSum = 0, releaseMsOutside = 0;
        for (const auto &[endedAt, releaseMs] : releases) {
            releaseMsSum += releaseMs;
            releaseMsOutside += endedAt > lastOutcome ? releaseMs : 0;
        }
        std::sort(storeLagMs.begin(), storeLagMs.end());
        const auto lagAt = [&](double share) {
            return storeLagMs.empty() ? -1
                                      : storeLagMs[std::min(storeLagMs.size() - 1, size_t(share * storeLagMs.size()))];
        };
        qint64 lagSum = 0;
        for (qint64 lag : storeLagMs)
            lagSum += lag;
        const QByteArray digest = QCryptographicHash::hash(digestInput, QCryptographicHash::Sha1).toHex().left(12);
        std::printf("sources=%d jobs=%d wait_ms=%d wall_s=%.2f cpu_s=%.2f peak_mb=%.0f valid=%d failed=%d timed_out=%d "
                    "valid_ms_avg=%.0f release_ms_avg=%.0f row_ms=%.0f overhead_ms_per_row=%.0f store_lag_ms_avg=%.1f "
                    "store_lag_ms_p50=%lld store_lag_ms_p95=%lld "
                    "store_lag_ms_max=%lld not_stored=%d digest=%s run=%d rss_mb=%.0f fds=%d threads=%.0f\n",
                    sources, jobs, waitMs, double(wallMs) / 1000.0, cpu, peakMb(), valid, failed, timedOut,
                    valid ? double(validMsSum) / valid : 0.0,
                    releases.empty() ? 0.0 : double(releaseMsSum) / double(releases.size()),
                    sources ? double(wallMs) / sources : 0.0,
                    // What a row costs beyond libVLC's start-to-outcome time, which holds the release of
                    // the previous player (the pause after each outcome included); one probe at a time only.
                    jobs == 1 && sources ? double(wallMs - probeMsSum - releaseMsOutside) / sources : -1.0,
                    storeLagMs.empty() ? -1.0 : double(lagSum) / double(storeLagMs.size()), (long long)lagAt(0.5),
                    (long long)lagAt(0.95), (long long)lagAt(1.0), notStored, digest.constData(), run,
                    statusFigure("VmRSS"), openFds(), statusFigure("Threads"));
        complete = complete && valid + failed + timedOut == sources;

        std::fflush(stdout);
    }
    return complete ? 0 : 1;
}
