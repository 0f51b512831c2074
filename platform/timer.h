// The millisecond timer device: open, 1 ms resolution, a millisecond counter and blocking waits of a
// whole number of milliseconds that keep time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// 0 when the device is open; -1 when it is already open or missing.
int timer_device_open();
void timer_device_close();
bool timer_device_is_open();
// 0 when the device accepts the resolution (1 ms is the only one it offers), else -1.
int timer_device_set_resolution(uint32_t ms);
// Milliseconds since the device was opened (follows the clock seam).
uint32_t timer_device_counter();

// Makes the device missing, so that opens fail as they do on a machine without it (for tests).
void simulate_missing_timer_device(bool missing);

// The wait schedule of one thread. Each wait ends at the previous deadline plus its length on the
// monotonic clock, so that sleep overshoot does not add up; a thread more than one wait behind starts
// afresh from now instead of catching up with a burst of short waits.
struct TimerWait {
    std::chrono::steady_clock::time_point deadline{};  // of the previous wait; none before the first
    bool started = false;
    bool interrupted = false;
    std::mutex mutex;
    std::condition_variable wake;
};

// Blocks for ms milliseconds on the schedule; false when interrupted (the wait then ends at once, as do
// all later waits on the schedule).
bool timer_device_wait(TimerWait& wait, uint32_t ms);
// Ends the current and every later wait on the schedule; callable from any thread.
void timer_device_interrupt(TimerWait& wait);
