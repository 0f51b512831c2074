// Frame pacing of the show, in one place.
//
// Every scene's frame loop has the same shape: take the frame lock (windowed program), draw, update, copy
// to the screen, release, pause. The scenes were timed on displays of 70 frames a second; today's
// machines would draw several hundred, and the few motions that count frames instead of ticks would run
// that much too fast. So after each frame the show thread waits for the next 1/70 s slot, and at least
// the program's own pause (5 ms in the windowed program, none full screen).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/music.h"
#include "runtime/frame_lock.h"

constexpr int SHOW_FRAME_RATE = 70;
constexpr uint32_t WINDOWED_FRAME_PAUSE_MS = 5;

// The pause after a frame: the program's own pause, then up to the next 1/70 s slot.
void pace_frame();
// The slot pace_frame waits for when called at now_ms with the given pause: the first 1/70 s boundary
// (from time 0) that is later than now_ms and at least pause_ms after it.
uint64_t next_frame_slot_ms(uint64_t now_ms, uint32_t pause_ms);
// Between the polls of a busy wait on the tick count or the song position: 1 ms.
void pause_between_polls();
// Drops the ticks posted so far and waits until `ticks` more have been posted, calling `poll` (when
// given) and pausing between polls.
void wait_ticks(int ticks, const std::function<void()>& poll = {});

// One frame of a scene: frame() draws, updates and copies under the frame lock; then the pause.
template <class Frame>
void run_frame(Frame&& frame)
{
    {
        FrameLockGuard lock;
        frame();
        note_frame_finished();  // the picture is in the screen: its way to the display starts here
    }
    pace_frame();
}

// Called after every paced frame, outside the frame lock (tests watch the scenes with it); empty: none.
void set_frame_observer(std::function<void()> observer);
