// The ship fly-by: the textured ship flies over a voxel landscape, drawn column by column from a height
// map and a colour map under a flat sky, while the camera circles it. A script keyed to the scene's
// ticks turns the ship, speeds it up and swings the camera; the music ends the scene.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

constexpr int SHIP_ANGLES = 1280;  // angles are 1280ths of a circle
constexpr int SHIP_RECIPROCALS = 1024;
// Rays from NEAR to FAR map texels in STEPS samples.
constexpr int SHIP_NEAR = 1;
constexpr int SHIP_FAR = 64;
constexpr int SHIP_STEPS = 96;
constexpr int SHIP_COLUMNS = 160;  // each two pixels wide
constexpr int SHIP_MAP_SIZE = 256;
constexpr uint8_t SHIP_SKY_COLOUR = 255;

struct ShipTables {
    std::array<int, SHIP_ANGLES> cosine_1280{};  // trunc(256 cos)
    std::array<int, SHIP_ANGLES> sine_1280{};
    std::array<int, SHIP_RECIPROCALS> reciprocal_1024{};  // 2024 / (k + 1)
    std::array<int, SHIP_ANGLES> ray_step_x{};  // one sample's step along the ray, 8.8 map units
    std::array<int, SHIP_ANGLES> ray_step_y{};
    std::array<int, SHIP_STEPS> horizon_row{};  // rebuilt every frame
};

// The scene's state, with its values at the start of the scene.
struct ShipState {
    int32_t ship_x = 25600, ship_y = 25600;  // 8.8 map coordinates
    int32_t ship_heading = 640;              // 1280ths of a circle
    int32_t ship_speed = 0;
    int32_t cruise_speed = 0;
    int32_t view_angle = 0;
    int16_t map_x = 0, map_y = 0;  // the landscape camera's place, 8.8 map coordinates
    int32_t altitude = 30170;
    float orbit_speed = 5.0f;
    // 256 x 256 each: heights and colours.
    std::vector<uint8_t> height_map = std::vector<uint8_t>(SHIP_MAP_SIZE * SHIP_MAP_SIZE, 0);
    std::vector<uint8_t> colour_map = std::vector<uint8_t>(SHIP_MAP_SIZE * SHIP_MAP_SIZE, 0);
    std::vector<uint8_t> shade_table;  // "shade.dat" as the scene reads it, the renderer's while it runs
};

ShipTables& ship_tables();
ShipState& ship_state();
void build_ship_tables();

// The scene, from the scan results until the music passes its cue.
void run_ship_scene();
// The scene's start under the frame lock: maps, sky colour, tables, "ship2.3ds", the camera brought in.
void set_up_ship_scene();
// Turns the loaded camera's position about its target in the horizontal plane by `angle` radians and
// scales its horizontal distance by `scale`.
void orbit_camera(float angle, float scale);
// The landscape camera from the loaded camera: view_angle, map_x, map_y.
void update_view();
// The stage updater, and the same with the ticks taken and the song position read by the caller: one
// pass of the script per tick; a call without a tick makes no pass, so that stage_ticks follows the
// ticks posted whatever the frame rate. A song position past the scene's cue ends the scene (stage 1).
void update_ship_scene();
void advance_ship_scene(int ticks, int song);
// The landscape and the sky into the part's work block.
void draw_landscape();
// One frame: landscape, ship over it, copied to the screen.
void ship_frame();
