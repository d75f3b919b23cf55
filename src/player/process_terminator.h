#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <vector>

// Ends processes: SIGTERM, a short wait for them to go, then SIGKILL for the rest and another
// short wait. The waits are bounded so that the UI thread that calls this stays responsive.
class ProcessTerminator
{
public:
    // Tells, once a process is held, whether it is still the one that was meant (a PID can be
    // reused between the scan and the signal).
    using StillMeant = std::function<bool(qint64 pid)>;

    std::chrono::milliseconds termWait{600};
    std::chrono::milliseconds killWait{300};

    // True when every process is gone afterwards (one that was already gone counts as gone).
    bool terminate(const std::vector<qint64> &pids, const StillMeant &stillMeant, QString *error = nullptr) const;
};
