// The windowed program's frame lock. The show thread holds it for each whole frame (draw, stage update,
// copy to the screen) and for each loading phase; the blit thread holds it while it takes one picture of
// the screen, so that it never presents a half-drawn frame. The full-screen program has no frame lock:
// until create_frame_lock is called, lock_frame and unlock_frame do nothing.
#pragma once

#include <mutex>

void create_frame_lock();
bool has_frame_lock();
void lock_frame();
void unlock_frame();
// Whether the show thread holds the frame lock now (a recorder on the show thread asks).
bool frame_lock_held();
// The lock itself, for the blit thread (timed, so that its wait can look at its quit flag).
std::timed_mutex& frame_lock();

// Holds the frame lock (when there is one) for a scope.
class FrameLockGuard {
public:
    FrameLockGuard() { lock_frame(); }
    ~FrameLockGuard() { unlock_frame(); }
    FrameLockGuard(const FrameLockGuard&) = delete;
    FrameLockGuard& operator=(const FrameLockGuard&) = delete;
};
