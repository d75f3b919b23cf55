#pragma once

#include "base/atomic_text.h"

#include <atomic>

// What is program-wide about checking, shared by the UI thread, the run, its watchdog and the
// player listeners. What belongs to one running probe lives in that probe's own ProbeRecord.
struct CheckState
{
    std::atomic<int> stopRequested{0};  // 1 while no run is active or after a stop request
    std::atomic<int> runActive{0};      // 1 while a run's probes go on; the watchdog lives as long
    std::atomic<int> playersAlive{0};   // media players in existence, of every probe
    std::atomic<int> runThreadAlive{0}; // claimed by a run from its start until its last thread ends
    // A grid reload was held back while a probe had a player; it follows once the run's last
    // player is released.
    std::atomic<bool> reloadHeldBack{false};
    AtomicText statusFilter;

    bool probeHasPlayer() const { return playersAlive.load() > 0; }
    bool idle() const { return stopRequested.load() == 1 && !probeHasPlayer(); }
};
