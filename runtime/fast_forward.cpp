/*
 * Holds a seek's running flag and target in atomics, so other threads can read them.
 */
#include "runtime/fast_forward.h"

#include "platform/clock.h"

#include <atomic>

namespace {

std::atomic<bool> g_active{false};
std::atomic<uint64_t> g_target_ms{0};

}  // namespace

void start_fast_forward(uint64_t target_ms)
{
    g_target_ms = target_ms;
    g_active = true;
}

void stop_fast_forward() { g_active = false; }

bool fast_forwarding() { return g_active.load(); }

uint64_t fast_forward_target_ms() { return g_target_ms.load(); }

bool frame_unseen()
{
    // For a target of 5000, a frame at 3999 is unseen; at 4000 it is drawn.
    return g_active.load() && clock_now_ms() + UNSEEN_LEAD_MS < g_target_ms.load();
}
