// The landscape scan: inside the terminal's display window a 10 x 10 patch of terrain, sampled from a
// window that wanders over "lands2.cel", turns slowly as Gouraud triangles whose colours are the heights.
// The view tips from a top view towards a side view, zooms out, then stops wandering and spins faster.
// Only the rows that changed are erased and copied to the screen.
#pragma once

#include "platform/show_constants.h"
#include <array>
#include <cstdint>
#include <span>

constexpr int LAND_GRID = 10;  // samples along each side
constexpr int LAND_VERTICES = LAND_GRID * LAND_GRID;
constexpr int LAND_TRIANGLES = 2 * (LAND_GRID - 1) * (LAND_GRID - 1);
constexpr int LAND_MAP_WIDTH = 320;
constexpr int LAND_STOP_TICK = 500;  // the window stops wandering and the turn speeds up

struct LandVertex {
    int16_t x, y, height;
};

struct LandTriangle {
    int16_t a, b, c;
};

// The scene's state, with its values at the start of the scene.
struct LandScanState {
    int16_t cell_size = 48;
    int16_t land_dx = -60, land_dy = -60;  // screen offset of the grid
    int32_t depth_div = 1096;              // squashes the turned grid in depth
    int16_t land_angle = 0;                // degrees
    int16_t land_spin = 1;                 // degrees a frame
    int16_t dirty_top = 0, dirty_bottom = SCREEN_HEIGHT;  // rows the last frame drew, erased before this one
    int16_t min_y = 0, max_y = 0;               // rows this frame draws
    int16_t map_x = 32, map_y = 32;  // the wandering sample window's corner on the height map
    int16_t map_vx = 1, map_vy = 1;
    std::array<LandVertex, LAND_VERTICES> grid{};
    std::array<LandTriangle, LAND_TRIANGLES> triangles{};
    std::array<int, 360> land_cosine{};  // trunc(1024 cos), one entry a degree
    std::array<int, 360> land_sine{};
};

LandScanState& land_scan();

// The scene, from the scanning screen until the music passes its cue.
void run_landscape_scan();
// The scene's start: the state as above, the turn tables, stage 0 and the ticks dropped.
void start_landscape_scan();
void build_land_tables();
// The per-frame updater, and the same with the ticks taken and the song position read by the caller.
void update_landscape_scan();
void advance_landscape_scan(int ticks, int song);
// Moves the sample window one step, turning at its bounds.
void wander_land_window();
// The grid's turned and squashed vertices, sampled from a height map 320 pixels wide; samples outside the
// map read as 0.
void build_land_grid(std::span<const uint8_t> height_map);
// One frame: erase, wander, update, draw into the work block, copy the changed rows of the window.
void landscape_scan_frame(std::span<const uint8_t> height_map);
