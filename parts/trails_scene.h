// The trails scene of the opening part: every frame each pixel of the work block decays one step towards
// the dark end of its colour band before anything new is drawn, so everything leaves fading trails. A 3D
// object turns and changes fill mode on the beat, the "mo.gif" sprite sweeps across, and pictures flash
// in from a cue list timed to the music.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// What a colour becomes in one decay step: four bands of 32 colours and one of 128, darkest first.
using DecayTable = std::array<uint8_t, 256>;

constexpr DecayTable make_decay_table()
{
    DecayTable table{};
    for (int i = 0; i < 256; ++i) {
        int base = i < 128 ? i & ~31 : 128;
        int step = i < 128 ? 2 : 10;
        table[i] = static_cast<uint8_t>(i - step > base ? i - step : base);
    }
    return table;
}
constexpr DecayTable DECAY_TABLE = make_decay_table();

// The scene's state. The values are those of program start; only `cue` is set again (to 0) when the
// scene starts.
struct TrailsState {
    int cue = 0;        // next entry of the cue list
    int fill_step = 0;  // fill modes object 0 has been through: 0, 1 flat, 2 Gouraud, 3 textured, 5
    int mo_x = 400, mo_y = 100;            // sprite centre
    int mo_half_w = 32, mo_half_h = 20;    // sprite half size
    int mo_count = 0;                      // sprite steps since the last restart; drawn while below 120
    int last_pattern = 13;                 // order position of the last sprite restart
};

TrailsState& trails_state();

// The sprite is drawn while mo_count is below this; a sweep makes at most one step more.
constexpr int MO_SWEEP_STEPS = 120;

// The scene: from stage 7 until stage 12.
void run_trails_scene();
// Its start before the wait for the music (the band palette, the shade table, "ellip.3ds" and its fill
// modes, the work block cleared as the drawing target) and one frame of its loop.
void start_trails_scene();
void trails_frame();
// The per-frame updater: takes the ticks posted since the last frame and spends them in passes.
void update_trails_scene();
// The same with the ticks taken and the song position read by the caller.
void advance_trails_scene(int ticks, int song);
// Every pixel of the work block becomes its decayed colour.
void decay_work_block();
// One picture of the cue list (0-14) into the work block.
void draw_cue_picture(int number);
// n steps of the sprite's sweep.
void step_mo_sprite(int n);
// A run-length picture into a 320 x 200 block's pixels: colour 0 skips its run, any other fills it.
// Runs stop at the end of the pixels and at the end of the picture's bytes.
void draw_run_length_picture(std::span<const uint8_t> picture, std::span<uint8_t> pixels);
