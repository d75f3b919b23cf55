#include "player/process_terminator.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Called through syscall(): the C library's wrappers are missing or undeclared for C++ on some
// systems. A pidfd keeps naming its process even after the PID is reused.
int openPidfd(qint64 pid)
{
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0u));
}

int signalPidfd(int fd, int signal)
{
    return int(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0u));
}

struct Held
{
    qint64 pid = 0;
    int fd = -1;
    bool gone = false;
};

// Waits until every held process has exited or the time is up; pidfds turn readable on exit.
void waitForExit(std::vector<Held> &held, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Held *> owners;
        for (Held &h : held) {
            if (!h.gone) {
                fds.push_back({h.fd, POLLIN, 0});
                owners.push_back(&h);
            }
        }
        if (fds.empty())
            return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return;
        const int ready = ::poll(fds.data(), nfds_t(fds.size()), int(left.count()));
        if (ready < 0 && errno != EINTR)
            return;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents != 0)
                owners[i]->gone = true;
        }
    }
}

QString failureText(qint64 pid, int code)
{
    return QStringLiteral("进程 %1 无法结束：%2").arg(pid).arg(QString::fromLocal8Bit(std::strerror(code)));
}

} // namespace

bool ProcessTerminator::terminate(const std::vector<qint64> &pids, const StillMeant &stillMeant, QString *error) const
{
    std::vector<Held> held;
    QString firstError;
    bool allGone = true;
    for (const qint64 pid : pids) {
        const int fd = openPidfd(pid);
        if (fd < 0) {
            if (errno != ESRCH) {
                allGone = false;
                firstError = failureText(pid, errno);
            }
            continue;
        }
        // Checked after the pidfd is held: from here on a signal reaches this process or none.
        if (stillMeant && !stillMeant(pid)) {
            ::close(fd);
            continue;
        }
        if (signalPidfd(fd, SIGTERM) != 0) {
            if (errno != ESRCH) {
                allGone = false;
                if (firstError.isEmpty())
                    firstError = failureText(pid, errno);
                ::close(fd);
                continue;
            }
        }
        held.push_back({pid, fd, false});
    }

    waitForExit(held, termWait);
    bool killed = false;
    for (Held &h : held) {
        if (!h.gone && signalPidfd(h.fd, SIGKILL) == 0)
            killed = true;
    }
    if (killed)
        waitForExit(held, killWait);

    for (Held &h : held) {
        if (!h.gone) {
            allGone = false;
            if (firstError.isEmpty())
                firstError = failureText(h.pid, ETIMEDOUT);
        }
        ::close(h.fd);
    }
    if (error && !allGone)
        *error = firstError;
    return allGone;
}
