// The clock seam: every sleep, every tick and every song position of the show goes through here, so
// that a virtual clock can replace the real one for deterministic runs.
//
// Real clock: the monotonic clock; sleeps block the thread; the tick clock runs a thread and the music
// plays through the audio device.
// Virtual clock: time starts at 0 and moves only when the show thread sleeps or polls. A poll that finds
// nothing new (no tick taken, the same song position) moves it by 1 ms, so that busy waits such as
// "until 200 ticks have been posted" end. Whatever follows time (the tick source, the module renderer,
// a recorder) follows the virtual clock on the show thread, so a whole run is repeatable on one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Milliseconds on the monotonic clock (or virtual time).
uint64_t clock_now_ms();
// Blocks the calling thread for ms milliseconds (or advances virtual time by ms).
void clock_sleep_ms(uint32_t ms);
// Told by a poll of the show thread that found nothing new: 1 ms of virtual time; nothing on the real clock.
void clock_idle_poll();

// Busy waits under the virtual clock: the longest run of the show thread's polls that found nothing new
// with no sleep between them, and the virtual time at which its last poll came. On the real clock such a
// run spins a core, so every wait pauses between its polls; the polls of one frame make a run of a few.
struct BusyPollRun {
    uint32_t polls = 0;
    uint64_t at_ms = 0;
};
BusyPollRun longest_busy_poll_run();

// Switches to virtual time, starting at 0 (and forgets the busy-poll runs); the calling thread becomes the show thread, the only one whose
// sleeps and polls move time (a sleep on any other thread blocks in real time). Switch clocks only while
// the tick clock and the sound library are stopped.
void use_virtual_clock();
// Switches back to the monotonic clock.
void use_real_clock();
bool clock_is_virtual();

// Something that follows virtual time: called on the show thread each time virtual time has moved, with
// the new time, in the order the followers were added.
using ClockFollower = std::function<void(uint64_t now_ms)>;
// Returns an id for unfollow_virtual_clock.
int follow_virtual_clock(ClockFollower follower);
void unfollow_virtual_clock(int id);

// Holding the show thread (the full-screen program's pause). A thread cannot be stopped safely at an
// arbitrary point, so the show thread stops itself: while it is held, its next sleep or poll (every frame
// has one) waits until it is released, and a sleep under way ends by waiting too. Time goes on meanwhile
// on the real clock; virtual time stands still.
//
// The show thread is the one that called use_virtual_clock, or claim_show_thread on the real clock.
void claim_show_thread();
void hold_show_thread();
void release_show_thread();
// True once the show thread waits in a held sleep or poll (it may still be finishing a frame before).
bool show_thread_waiting();

// ---- Seeking: a show started part-way plays under the virtual clock up to the moment, then goes on
// in real time ----

// Sets virtual time to ms without anything following it (a show that starts part-way begins at the time
// its part begins in a whole show). Only on the show thread, before what follows the clock starts.
void jump_virtual_clock(uint64_t ms);
// Switches from virtual time to real time without a jump: clock_now_ms goes on from the virtual time
// reached, counted on the monotonic clock from this moment, which it returns. Followers stay registered
// but are no longer called; what followed virtual time moves to real time by its own hand-over.
std::chrono::steady_clock::time_point hand_over_to_real_clock();

// An interruption point: called on the show thread as each of its sleeps and polls begins and ends (not
// inside a follower). It may throw, to unwind the show from wherever it waits (a seek does). Null: none.
using InterruptionCheck = void (*)();
void set_interruption_check(InterruptionCheck check);
