#pragma once

#include "app/atomic_text.h"

#include <atomic>

// What the check runs share with the rest of the program: whether a run is active or stopping,
// and whether a probe holds a player (a grid reload waits until none does).
struct CheckState
{
    std::atomic<int> stopRequested{0}; // 1 while no run is active or after a stop request
    std::atomic<int> runActive{0};
    std::atomic<int> playersAlive{0};
    AtomicText statusFilter;

    bool probeHasPlayer() const { return playersAlive.load() > 0; }
    bool idle() const { return stopRequested.load() == 1 && !probeHasPlayer(); }
};
