// The ice scene of the opening part: twelve translucent ice shapes over "winter.gif". Ten small ones fly
// in one after another, the camera circles them twice, they drift off tumbling; then two large ones fly
// in, spin while the camera rises and sinks, and fly on past the viewer as the palette fades out. The
// scene keeps its own time: every stage lasts a fixed number of ticks.
#pragma once

#include <array>

#include "toolkit/palette.h"

constexpr int ICE_SMALL_SHAPES = 10;  // objects 0-9; 10 and 11 are the large pair
constexpr int ICE_FIRST_STAGE = 12;
constexpr int ICE_END_STAGE = 29;
constexpr int ICE_FADE_IN_TICKS = 64;

struct IceSpeeds {
    float x, y, z;  // 5..14 each
};

// The scene's state. The working palette keeps its value from program start (all black); `flying`,
// `fade_count` and the speeds are set when the scene starts.
struct IceState {
    int flying = 0;      // the small shape flying in
    int fade_count = 0;  // ticks of fade-in done
    Palette working{};   // the palette on show while it fades up to slot 8
    std::array<IceSpeeds, ICE_SMALL_SHAPES> speeds{};
};

IceState& ice_state();

// The scene: from stage 12 until stage 29.
void run_ice_scene();
// The scene's start, under the frame lock: the shapes loaded, given their speeds and set back, the
// translucency table, the camera raised.
void set_up_ice_scene();
// One frame of the scene's loop.
void ice_frame();
// The per-frame updater: takes the ticks posted since the last frame and spends them in passes.
void update_ice_scene();
// The same with the ticks taken by the caller.
void advance_ice_scene(int ticks);
