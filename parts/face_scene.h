// The face scene, the last of the opening part: a Gouraud-shaded face seen by a wandering camera while
// the light circles it, fading in from black to a flesh-coloured ramp; on the music's cue the palette
// washes out to white and then fades to black.
#pragma once

#include "toolkit/palette.h"

constexpr int FACE_STAGE = 29;
constexpr int FACE_END_STAGE = 30;
constexpr int FACE_FADE_IN_TICKS = 64;
// The wash-out: ramp to white in WASH_WHITE_TICKS, then white to black until WASH_OUT_TICKS.
constexpr int WASH_WHITE_TICKS = 32;
constexpr int WASH_OUT_TICKS = 96;

// The scene's state. The face palette (the one on show) is black at program start; fade_count is set to 0
// when the scene starts and again when the wash-out starts.
struct FaceState {
    Palette shown{};
    int fade_count = 0;
};

FaceState& face_state();

// The scene: from stage 29 until the music makes it 30, then the wash-out.
void run_face_scene();
// The scene's start, under the frame lock ("face.3ds", the flesh ramp, the black face palette on show, the
// camera), and one frame of its loop.
void set_up_face_scene();
void face_frame();
// The per-frame updater: one pass with the ticks posted since the last frame.
void update_face_scene();
// The same with the ticks taken and the song position read by the caller.
void advance_face_scene(int ticks, int song);
// Fills palette slot 9 with the flesh ramp.
void make_flesh_ramp();
// The final fade, polling the ticks: slot 9 washes to white, then the white fades to black.
void wash_out();
// One poll of the wash-out with the ticks taken; false once it is over.
bool wash_out_step(int ticks);
