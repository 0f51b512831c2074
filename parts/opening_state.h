// What the scenes of the opening part share: its palette slots, pictures, run-length pictures, shade-table
// picture, the scene's vertex array and the tables built once by the set-up. The part's driver
// (parts/opening_part.h) and every scene of the part read it; it includes neither of them.
//
// Like every part's shared state, it is one record reached through an accessor, defined in one file
// (parts/opening_state.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine3d/scene.h"
#include "toolkit/graphics.h"
#include "toolkit/owned_block.h"
#include "toolkit/palette.h"

constexpr int PALETTE_SLOTS = 10;

// The part's pictures. The set-up loads them all; each is freed at its place in the tear-down, after the
// last scene that draws it.
struct OpeningPictures {
    OwnedBlock presents;  // the word under the title logo
    OwnedBlock kesrend;   // the picture of the logo scene's flash and zoom
    OwnedBlock h256;      // voxel landscape: height map
    OwnedBlock g256;      // voxel landscape: colour map
    OwnedBlock arn;       // rubber picture: the mesh's texture
    OwnedBlock crush;     // rubber picture: the strip at the bottom
    OwnedBlock mo;        // trails: the sprite
    OwnedBlock yocheck;   // trails: the bands
    OwnedBlock winter;    // ice: the background
    OwnedBlock green;     // texture slot 0; also the logo's palette
    OwnedBlock yellow;    // texture slot 1
    OwnedBlock ice;       // texture slot 2
    OwnedBlock voxel;     // voxel landscape: the fog table ("voxel.lzw")
};

// The run-length pictures drawn by the trails scene, whole members in this order.
constexpr int RUN_LENGTH_PICTURES = 9;
constexpr std::array<const char*, RUN_LENGTH_PICTURES> RUN_LENGTH_PICTURE_NAMES = {
    "mit1.cmp", "mit2.cmp", "t1.cmp", "t2.cmp", "t3.cmp", "t4.cmp", "kesmono.cmp", "tarrow.cmp", "yinyang.cmp"};

struct OpeningPart {
    // The part's palette slots. They outlive the part: the cloning scene of a later part reads slot 9.
    //   0 "presents.gif" (title)        5 "arn.gif" (not shown)
    //   1 "green.gif" (logo)            6 nothing
    //   2 "kesrend.gif" (logo fade)     7 "yellow.gif" (trails; "mo.gif", "yocheck.gif" loaded first)
    //   3 "g256.gif", entry 255 sky     8 "ice.gif" (ice)
    //   4 "crush.gif" (rubber picture)  9 "winter.gif" (face)
    std::array<Palette, PALETTE_SLOTS> palette_slots{};
    // Receives the colour tables of the shade-table pictures; never shown.
    Palette texture_palette{};
    OpeningPictures pictures{};
    std::array<std::vector<uint8_t>, RUN_LENGTH_PICTURES> run_length_pictures;
    // The picture whose pixels (256 wide) are the renderer's shade or translucency table; null when none.
    // The set-up puts "green.lzw" there; the trails and ice scenes load their own and free it at their end.
    OwnedBlock shade_table_picture;
    // The logo zoom: how far "kesrend.gif" reaches past each edge, and its growth per tick; 0 and 1 at
    // the start of the logo scene.
    int zoom = 0;
    int zoom_speed = 1;
};

OpeningPart& opening_part();

// Loads a GIF member as the shade-table picture (its colour table into the texture palette) and makes its
// pixels the renderer's table.
void load_shade_table_picture(const char* name);
// Frees the shade-table picture; the renderer is left without a table.
void free_shade_table_picture();

// The vertex array of the part's one 3D scene: every 3D scene of the part clears the scene and loads its
// own 3DS file into it.
std::span<Vertex3D> opening_vertices();
// Room for MAX_SCENE_VERTICES, from the set-up to the end of the part.
void allocate_opening_vertices();
void free_opening_vertices();
// The scene's object `index`, and the two moves the scenes make with it in the part's vertices: along z by
// dz, and a turn by the given degrees about the object's own position.
Object3D& opening_object(int index);
void move_opening_object(int index, float dz);
void turn_opening_object(int index, float ax, float ay, float az);

// Tables built once by the set-up (build_opening_tables).
constexpr int ANGLES_1280 = 1280;
constexpr int ANGLES_360 = 360;
constexpr int RECIPROCALS = 1024;
// The voxel landscape's rays: from NEAR to FAR map cells in STEPS steps.
constexpr int VOXEL_NEAR = 1;
constexpr int VOXEL_FAR = 25;
constexpr int VOXEL_STEPS = 64;

struct OpeningTables {
    std::array<int, ANGLES_1280> sine_1280{};  // trunc(256 sin), 1280 steps a turn
    std::array<int, ANGLES_1280> cosine_1280{};
    std::array<int, ANGLES_360> sine_360{};  // trunc(256 sin), 360 steps a turn
    std::array<int, ANGLES_360> cosine_360{};
    std::array<int, RECIPROCALS> reciprocal_1024{};  // 2024 / (k + 1)
    std::array<int, ANGLES_1280> ray_step_x{};       // cosine_1280 x (FAR - NEAR) / STEPS
    std::array<int, ANGLES_1280> ray_step_y{};       // sine_1280 x (FAR - NEAR) / STEPS
};

OpeningTables& opening_tables();
void build_opening_tables();
