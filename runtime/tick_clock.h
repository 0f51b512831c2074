// The tick clock: a tick thread waits on the millisecond timer in 15 ms steps and posts the tick
// semaphore each time its accumulated time passes one tick period of 15.6246 ms: 64.0015 ticks a second.
// The show thread takes the posted ticks once per frame with take_ticks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// The tick period in units of the PC timer clock of 1,193,180 Hz (15.6246 ms).
constexpr uint32_t TICK_PERIOD_UNITS = 18643;
constexpr double MS_PER_TIMER_UNIT = 1.0 / 1193.18;

using TimerCallback = void (*)();

// Opens the timer device at 1 ms resolution. 0 on success; -1 when already open or the device is
// missing or refuses.
int timer_open();
// Starts a tick thread calling callback once per period of units timer units; the first one gets id 1.
// 0 on success; -1 not open; -3 period below 1 ms; -2 the tick thread could not start.
int timer_start_periodic(uint32_t units, TimerCallback callback);
// Stops the periodic callback with this id. 0 on success; -1 not open; -2 no such id.
int timer_stop_periodic(uint16_t id);
// Stops every periodic callback and closes the device; nothing when it is not open.
void timer_close();

// The tick semaphore: a post count that the tick thread raises and take_ticks reads and resets at once.
void create_tick_semaphore();
// Drops the ticks posted so far (a part driver before a scene's frame loop).
void reset_ticks();
// The ticks posted since the previous take or reset.
int take_ticks();

// Every tick posted since the program started, whoever took it (never reset): for diagnostics.
int64_t ticks_posted();

// The windowed program's tick callback: posts one tick.
void post_tick();
// The full-screen program's tick callback: posts one tick while the ticking flag is 1.
void post_tick_while_ticking();
// 1 while the full-screen program's ticks are posted, 0 while it is paused (written by the keyboard thread).
extern std::atomic<int32_t> ticking_flag;

// The phase of the tick clock under the virtual clock: the end of its current 15 ms wait and the
// milliseconds of waits not yet turned into ticks. A show started part-way (seeking) sets the phase a
// whole run has there, so that its ticks come at the same moments. deadline_ms 0: no tick clock runs.
struct TickPhase {
    uint64_t deadline_ms = 0;
    float accumulator = 0;
};
TickPhase virtual_tick_phase();
void set_virtual_tick_phase(const TickPhase& phase);
// The hand-over from virtual to real time (seeking): the tick clock, which followed virtual time, goes on
// as a tick thread whose next wait ends when the virtual one would have, `deadline_steady` on the
// monotonic clock, with the same accumulator. Call right after the clock seam has gone real.
void move_tick_clock_to_real_time(std::chrono::steady_clock::time_point deadline_steady);
