/*
 * Guards whole frames with one timed mutex, which lock_frame and unlock_frame leave alone until
 * create_frame_lock.
 */
#include "runtime/frame_lock.h"

#include <atomic>

namespace {

std::timed_mutex g_frame_lock;
std::atomic<bool> g_has_frame_lock{false};
std::atomic<bool> g_frame_lock_held{false};

}  // namespace

// Must not run between a lock_frame and its unlock_frame, or the unlock would release a mutex that
// was not taken.
void create_frame_lock() { g_has_frame_lock = true; }

bool has_frame_lock() { return g_has_frame_lock.load(); }

void lock_frame()
{
    if (g_has_frame_lock.load()) {
        g_frame_lock.lock();
        g_frame_lock_held = true;
    }
}

void unlock_frame()
{
    if (g_has_frame_lock.load()) {
        g_frame_lock_held = false;
        g_frame_lock.unlock();
    }
}

bool frame_lock_held() { return g_frame_lock_held.load(); }

std::timed_mutex& frame_lock() { return g_frame_lock; }
