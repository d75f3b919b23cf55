// Peak memory of the command-line check: serves local streams of every kind on 127.0.0.1, fills a
// store with N sources in a fresh home and runs `shuxia-cli check --all` over it as a child process,
// so that the figure is the program's own (the peers' buffers live in this process, not in it).
// Usage: bench_check_cli --cli PATH [--sources N] [--jobs J] [--wait MS]
// Prints one line: sources, jobs, wall, the child's peak resident memory, its exit code and its
// own count line (verdicts: under heavy load more playing sources time out).
#include "peers/stream_peers.h"
#include "store/db_connection.h"
#include "store/source_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

extern char **environ;

namespace {

int argValue(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

bool fillStore(const QString &storePath, const StreamPeers &peers, int sources)
{
    DbConnection connection;
    if (!SourceStore::openStore(connection, storePath).isEmpty())
        return false;
    connection.BeginTrans();
    for (int i = 0; i < sources; ++i) {
        const int v = i + 1;
        const QString urls[] = {peers.validTs(v), peers.audioOnlyTs(v), peers.hlsPlaylist(v), peers.notFound(v),
                                peers.refused(),  peers.silent(v),      peers.htmlPage(v)};
        if (!connection.Execute(
                QStringLiteral("INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("台%1").arg(v), urls[i % 7], QStringLiteral("2014年7月6日"), QVariant()}))
            return false;
    }
    return connection.CommitTrans();
}

// Runs the program with its output going to outputPath; returns its exit code (-1: it did not end
// normally) and its peak resident memory in KiB.
int runChild(const std::vector<QByteArray> &arguments, const QByteArray &outputPath, long &peakKb)
{
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return -1;
    peakKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype cliAt = args.indexOf(QStringLiteral("--cli"));
    if (cliAt < 0 || cliAt + 1 >= args.size()) {
        std::fprintf(stderr, "usage: bench_check_cli --cli PATH [--sources N] [--jobs J] [--wait MS]\n");
        return 2;
    }
    const int sources = argValue(args, QStringLiteral("--sources"), 500);
    const int jobs = argValue(args, QStringLiteral("--jobs"), 16);
    const int waitMs = argValue(args, QStringLiteral("--wait"), 3000);

    StreamPeers peers;
    if (!peers.start()) {
        std::fprintf(stderr, "cannot start the local peers\n");
        return 1;
    }
    QTemporaryDir home;
    if (!fillStore(home.path() + QStringLiteral("/节目源.mdb"), peers, sources)) {
        std::fprintf(stderr, "cannot fill the store\n");
        return 1;
    }
    const std::vector<QByteArray> childArguments{args[cliAt + 1].toLocal8Bit(),
                                                 "check",
                                                 "--all",
                                                 "--jobs",
                                                 QByteArray::number(jobs),
                                                 "--timeout",
                                                 QByteArray::number(waitMs),
                                                 "--home",
                                                 home.path().toLocal8Bit()};
    QElapsedTimer clock;
    clock.start();
    long peakKb = 0;
    const QString outputPath = home.path() + QStringLiteral("/output.txt");
    const int exitCode = runChild(childArguments, outputPath.toLocal8Bit(), peakKb);
    const double wallS = double(clock.elapsed()) / 1000.0;
    QFile output(outputPath);
    const QByteArrayList lines =
        output.open(QIODevice::ReadOnly) ? output.readAll().trimmed().split('\n') : QByteArrayList{};
    std::printf("sources=%d jobs=%d wait_ms=%d wall_s=%.2f peak_mb=%.0f exit=%d counts: %s\n", sources, jobs, waitMs,
                wallS, double(peakKb) / 1024.0, exitCode, lines.isEmpty() ? "" : lines.last().constData());
    return exitCode == 0 ? 0 : 1;
}
