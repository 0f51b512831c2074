// The road part (library "kestle.003"), the last of the show: a textured ground rushes under the viewer
// in perspective, a seagull flaps its wings above it while the camera swings around it, and the credits
// dissolve in and out pair of lines by pair of lines over the top of the picture. Once the last pair has
// dissolved away, the picture and the music fade out and the part returns.
//
// The part runs on the show thread; each frame follows run_frame (runtime/frame_pacing.h). The ground
// moves by a fixed amount per frame; the gull, the camera, the credits and the fade move by ticks.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine3d/scene.h"
#include "parts/road_credits.h"
#include "toolkit/graphics.h"
#include "toolkit/map.h"
#include "toolkit/owned_block.h"
#include "toolkit/palette.h"

// ---- The part ----

void run_road_part();

// The steps of run_road_part, in its order.
void set_up_road_part();     // under the frame lock; ends with the music playing and the ticks reset
void draw_road_frame();      // one frame: the ground moves, update_road_part, the credits, the copy
void update_road_part();     // the per-frame updater
void tear_down_road_part();  // frees everything the set-up made
// Frees everything the part holds but its palette; the tear-down is this, and a seek that leaves the part
// calls it.
void release_road_part();

// ---- The ground ----

constexpr int ROAD_ANGLES = 360;
// Entry i: cos (or sin) of i degrees x 65536, truncated toward zero.
struct RoadTables {
    std::array<int32_t, ROAD_ANGLES> cos{};
    std::array<int32_t, ROAD_ANGLES> sin{};
};
const RoadTables& road_tables();
void build_road_tables();

// The ground texture is 1024 x 1024 texels; ground coordinates are unsigned 10.22 fixed point, so the top
// ten bits are the texel and the texture repeats every 1024 texels without any test.
constexpr int GROUND_SIZE = 1024;
constexpr int GROUND_FRACTION_BITS = 22;
constexpr uint32_t GROUND_START_U = 0x80000000u;
constexpr uint32_t GROUND_START_V = 0x8E800000u;
constexpr int32_t GROUND_SPEED = 200;  // per frame, times the cos and sin of heading 0
// World units of the camera's position to ground coordinates.
constexpr int32_t CAMERA_TO_GROUND_SCALE = 69000;

struct FloorGeometry {
    int rows = 200;
    int depth_offset = 8;
    uint32_t depth_constant = 255360;
    int width_divisor = 160;
    int half_field_of_view = 30;  // degrees
    int sample_mode = 1;  // 0: 80 samples of 4 pixels, 1: 160 samples of 2 pixels, 2: 160 single pixels
};

// The compass directions of the left and right ends of every ground row.
struct FloorAngles {
    int left;
    int right;
};
FloorAngles floor_angles(const FloorGeometry& floor, int heading);
// How far ahead of the viewer row index i (0 = the bottom screen row) samples the ground.
uint32_t floor_distance(const FloorGeometry& floor, int row_index);
// Where row index i starts on the ground and the step between its samples.
struct FloorSpan {
    uint32_t u, v;
    int32_t du, dv;
};
FloorSpan floor_span(const FloorGeometry& floor, int row_index, uint32_t u, uint32_t v, FloorAngles angles);
// Draws the ground seen from (u, v) looking toward heading into the current drawing target, bottom row
// first; every screen row is ground. Draws nothing unless the ground is 1024 x 1024.
void draw_road_floor(const FloorGeometry& floor, const Block* ground, uint32_t u, uint32_t v, int heading);
// The compass heading 0-359 of a camera at offset (dx, dy) from its target.
int compute_heading(float dx, float dy);
// Draws map slot 0 into the ground texture, one tile sprite per 32 x 32 cell.
void build_road_texture(Block* ground, std::span<Block* const> tiles);

// ---- The gull ----

// Reads 6 bytes per face for faces 0..face_count-1 from "gull.txt" (u of the three corners, then v) into
// the face texture-coordinate table. Returns the faces read.
int load_gull_uv(int face_count);

// ---- The state of the part ----

constexpr int ROAD_TILES = 256;
constexpr int16_t ROAD_TILE_SIZE = 32;
constexpr int32_t FADE_START_LEVEL = 255;
constexpr int FADE_TICKS_PER_STEP = 4;
constexpr int32_t FADE_LEVEL_STEP = 4;
constexpr int ROAD_VOLUME = 100;

struct RoadPart {
    Palette palette{};
    std::array<Block*, ROAD_TILES> tiles{};
    uint16_t* map = nullptr;
    std::array<uint8_t, MAP_TILE_TYPE_BYTES> tile_types{};
    std::vector<uint8_t> map_objects;
    OwnedBlock ground;
    OwnedBlock frame;
    OwnedBlock gull;
    std::array<Block*, CREDITS_FONT_GLYPHS> font{};
    Credits credits;
    FloorGeometry floor;
    std::vector<Vertex3D> vertices;
    int saved_first_vertex = 0;  // the copies of the two halves, after the scene's last vertex and face
    int saved_first_face = 0;
    uint32_t base_u = GROUND_START_U;
    uint32_t base_v = GROUND_START_V;
    int heading = 0;
    int32_t fade_level = FADE_START_LEVEL;
    int fade_ticks = 0;
};
RoadPart& road_part();

// Restores objects 0 and 1 from their saved copies.
void restore_gull_halves();
// The wing beat at stage_ticks: half 1 turns by the angle about y, half 0 by its opposite.
float wing_angle(int ticks);
