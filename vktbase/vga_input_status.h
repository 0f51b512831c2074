// VGA input status 1 at 0x3DA: bit 3 is set while the display is in its vertical retrace, bit 0 while it
// shows no picture (retrace included). The display refreshes 70 times a second; the retrace is the first
// millisecond of each 1/70 s, read off a millisecond clock that the program chooses (the monotonic clock,
// or the show's virtual clock in tests).
//
// A program waits for the retrace by reading the port in a loop. So that such a loop neither spins a core
// nor hangs under virtual time, a read that would find the same phase as the previous read first sleeps
// on that clock until the phase changes: the loop sees every change, one read each. A sleeping reader
// wakes late on a real clock, often after the 1 ms retrace has ended, so each phase is latched for the
// reader: a read after one that saw the picture sees the retrace if one has begun since, however late it
// comes, and a read after one that saw the retrace sees the picture after it. A reader that slept through
// more than one retrace (a busy machine wakes it late by more than a refresh) waited for each of them:
// its next reads see them, picture and retrace in turn, without sleeping (six at most, some 86 ms). A
// reader that slept through more than that was held (the full-screen program's pause) or stalled: it is
// owed one retrace, not a burst. A polling loop thus sees every retrace, and never one twice.
#pragma once

#include <cstdint>

constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;
constexpr uint8_t STATUS_VERTICAL_RETRACE = 0x08;
constexpr uint8_t STATUS_DISPLAY_OFF = 0x01;
constexpr int RETRACE_HZ = 70;

struct VgaInputStatus {
    int64_t last_phase = -1;  // the phase seen by the previous read, -1 before the first
    int owed_retraces = 0;    // retraces a reader slept through and has not seen yet
    bool owing_after_retrace = false;  // while owed: the previous read saw a retrace
};

// At most this many retraces slept through are owed to the reader; beyond it, one.
constexpr int MAX_OWED_RETRACES = 6;

// Phase 2k is the retrace of refresh k, 2k + 1 the picture after it.
int64_t retrace_phase(uint64_t now_ms);
// The first millisecond at which the phase differs from the one at now_ms.
uint64_t next_phase_ms(uint64_t now_ms);
// The port's value at now_ms.
uint8_t input_status_value(uint64_t now_ms);
// The phase a read sees when the display is in phase `now` and the previous read saw `last` (-1: none):
// the latest phase of the other kind than `last` that has begun since, else `now`.
int64_t phase_seen(int64_t last, int64_t now);
// Whether a read in phase `now` has nothing new to see and sleeps until the phase changes.
bool read_waits(const VgaInputStatus& status, int64_t now);
// A read in phase `now`, after sleeping when `waited`: true when it sees the retrace.
bool read_sees_retrace(VgaInputStatus& status, int64_t now, bool waited);
// The port's value as a read sees it.
uint8_t input_status_seen(bool retrace);
// The refresh whose retrace began last at now_ms (phase / 2).
int64_t refresh_at(uint64_t now_ms);
