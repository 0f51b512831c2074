// State of the emulated display that the exports and the scan-out thread share.
#pragma once

#include "vktbase/vga.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

// A mouse event as the scan-out thread saw it, in pixels of the emulated screen.
struct MouseEvent {
    int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle: the buttons down after the event
    int x = 0;
    int y = 0;
};

struct MouseState {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<MouseEvent> queue;  // events not yet taken by mgetevent (the oldest dropped beyond a few)
    MouseEvent now;                // the pointer as of the last event
    bool warp_requested = false;   // msetxy: the scan-out thread moves the pointer
    int warp_x = 0;
    int warp_y = 0;
};

// Holding or giving up the display (the screen lock): the show's window is put away while it is released.
struct ScreenLock {
    std::atomic<bool> release_requested{false};
    std::atomic<bool> restore_requested{false};
    std::atomic<bool> in_front{true};  // shown, not minimised, with the keyboard focus
};

struct DisplayState {
    // The show thread programs the registers through the port gates and the palette export; the scan-out
    // thread copies them once per refresh.
    std::mutex registers_lock;
    Vga vga;
    // The card's 64 KB at 0xA0000; the show draws into it without a lock, as into real video memory, and
    // the scan-out shows whatever it holds at each refresh.
    alignas(64) std::array<uint8_t, VIDEO_MEMORY_BYTES> video_memory{};
    // A mode above 320 x 200: a linear frame buffer of width x height bytes, shown through the DAC as it
    // stands; empty in the VGA's modes. Set before the scan-out starts, unchanged while it runs.
    std::vector<uint8_t> linear_frame_buffer;
    int width = SCREEN_WIDTH;
    int height = SCREEN_HEIGHT;

    MouseState mouse;
    ScreenLock screen_lock;
};

DisplayState& display_state();

// The card's latch of the display start at each vertical retrace, on the retrace's clock: called with the
// registers' lock held, before each write of the CRT controller and before each scan-out.
void latch_display_start(DisplayState& display);
