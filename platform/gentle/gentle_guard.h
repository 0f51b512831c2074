// The gentle presentation (--gentle, "Reduce flashing"): a guard between the finished picture (the screen
// through the palette on show) and the viewer that limits how fast large areas may change brightness, so
// that the show's flashes reach the viewer as soft pulses. The show itself (its timing, cues and music)
// never knows: only what is presented changes.
//
// Each step compares the new picture with the one last presented, through windows of 100 x 60 pixels
// (a little under a third of the screen each way) laid every 20 pixels:
// - a pixel has changed a lot when its relative luminance moved by 0.1 or more, or its red excess by more
//   than 20 where one side is saturated red (the flash analyser's measures);
// - when, in some window, those that went one way outnumber those that went the other by 15 % of the
//   window, a large area is flashing: the presented picture then follows the new one only gradually,
//   pixel by pixel. A picture sliding across, a small bright object and a slow fade (a little per step)
//   change no window that way and pass untouched, byte for byte.
// - At most once in 1.2 s such a change (never one of red) is let through as a pulse: the picture
//   moves towards that change's picture for 200 ms (so that a one-frame flash still shows, as a short
//   glow), then follows the show. It follows briskly while the show goes one way (a fade out of a flash), slowly once
//   the show has swung back and forth within 1.2 s, and more slowly still for saturated red, so that a
//   window swings at most about once a second. Once no window has 15 % of its pixels 0.03 apart from the
//   show's picture, the show's own picture passes again.
#pragma once

#include "platform/show_constants.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct GentleGuard {
    bool started = false;
    bool settled = true;      // the last picture passed untouched
    bool red = false;         // the change it softens now is one of red
    double since_pulse_ms = 0;  // since the last pulse began
    double pulse_left_ms = 0;
    int direction = 0;          // the way the presented picture last had to go to follow the show
    double since_swing_ms = 0;  // since that way last turned round
    std::vector<uint32_t> pulse;       // the picture a pulse moves towards (0xAARRGGBB)
    std::vector<float> shown;          // the presented picture in linear light, 3 components a pixel, 0..1
    std::vector<uint32_t> shown_argb;  // the same, as presented
};

// Puts the guard over the picture about to be presented: `picture` (320 x 200, 0xAARRGGBB) is the
// show's picture on entry and what to present on exit. elapsed_ms: since the guard's previous picture.
void guard_picture(GentleGuard& guard, std::span<uint32_t, SCREEN_PIXELS> picture, double elapsed_ms);

// True when the last picture passed untouched: the same picture again would pass untouched too, and a
// caller that knows its picture has not changed may call guard_time_passes instead of guarding it again.
inline bool guard_settled(const GentleGuard& guard) { return guard.settled; }
inline void guard_time_passes(GentleGuard& guard, double elapsed_ms) { guard.since_pulse_ms += elapsed_ms; }

// Whether the program presents gently (--gentle, or the dialog's check box); any thread.
void set_gentle_presentation(bool on);
bool gentle_presentation();
