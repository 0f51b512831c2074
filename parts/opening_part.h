// The opening part (library "kestle.000"): its set-up, the title and logo scenes, the later scenes in
// their order, the tear-down, and the state the part's scenes share.
//
// The part runs on the show thread with "kestle.000" selected and the work block (runtime/show.h) as the
// current drawing target. `stage` and `stage_ticks` carry over from scene to scene; each scene runs until
// `stage` reaches its end value:
//   title 1-2 (ends at 3), logo 3-4 (5), voxel landscape 5 (6, full-screen program only),
//   rubber picture 5 or 6 (7), trails 7-11 (12), ice 12-28 (29), face 29 (30).
// Every scene draws its frames with run_frame and busy-waits with pause_between_polls
// (runtime/frame_pacing.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine3d/scene.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

// ---- The part and its scenes ----

// The whole part: set-up, every scene in order, tear-down. Returns with the screen as drawing target.
void run_opening_part();

// The steps of run_opening_part, in its order.
void set_up_opening_part();  // ends with stage 1, stage_ticks 0, the ticks posted so far dropped
void run_title_scene();      // stages 1-2
void change_to_logo_scene();  // the screen goes black; "kes.3ds" replaces the title objects
void run_logo_scene();       // stages 3-4
void tear_down_opening_part();  // the later scenes, each between the frees that surround it

// One frame of the title or logo scene (drawn, updated and copied to the screen; the caller holds the frame
// lock), and the per-frame updaters they call.
void draw_title_frame();
void draw_logo_frame();
void update_title_scene();
void update_logo_scene();

// The later scenes of the part, each defined in parts/<scene>_scene.cpp.
void run_voxel_scene();           // stage 5 until 6; the full-screen program only
void run_rubber_picture_scene();  // stage 5 (or 6) until 7
void run_trails_scene();          // stage 7 until 12
void run_ice_scene();             // stage 12 until 29
void run_face_scene();            // stage 29 until 30, then the final fade

// ---- Shared state of the part ----

constexpr int PALETTE_SLOTS = 10;
// The part's palette slots. They outlive the part: the cloning scene of a later part reads slot 9.
//   0 "presents.gif" (title)        5 "arn.gif" (not shown)
//   1 "green.gif" (logo)            6 nothing
//   2 "kesrend.gif" (logo fade)     7 "yellow.gif" (trails; "mo.gif", "yocheck.gif" loaded first)
//   3 "g256.gif", entry 255 sky     8 "ice.gif" (ice)
//   4 "crush.gif" (rubber picture)  9 "winter.gif" (face)
extern std::array<Palette, PALETTE_SLOTS> palette_slots;
// Receives the colour tables of the shade-table pictures; never shown.
extern Palette texture_palette;

// The part's pictures. The set-up loads them all; each is freed (and set to null) at its place in the
// tear-down, after the last scene that draws it.
struct OpeningPictures {
    Block* presents;  // the word under the title logo
    Block* kesrend;   // the picture of the logo scene's flash and zoom
    Block* h256;      // voxel landscape: height map
    Block* g256;      // voxel landscape: colour map
    Block* arn;       // rubber picture: the mesh's texture
    Block* crush;     // rubber picture: the strip at the bottom
    Block* mo;        // trails: the sprite
    Block* yocheck;   // trails: the bands
    Block* winter;    // ice: the background
    Block* green;     // texture slot 0; also the logo's palette
    Block* yellow;    // texture slot 1
    Block* ice;       // texture slot 2
    Block* voxel;     // voxel landscape: the fog table ("voxel.lzw")
};
extern OpeningPictures opening_pictures;

// The run-length pictures drawn by the trails scene, whole members in this order.
constexpr int RUN_LENGTH_PICTURES = 9;
constexpr std::array<const char*, RUN_LENGTH_PICTURES> RUN_LENGTH_PICTURE_NAMES = {
    "mit1.cmp", "mit2.cmp", "t1.cmp", "t2.cmp", "t3.cmp", "t4.cmp", "kesmono.cmp", "tarrow.cmp", "yinyang.cmp"};
extern std::array<std::vector<uint8_t>, RUN_LENGTH_PICTURES> run_length_pictures;

// The picture whose pixels (256 wide) are the renderer's shade or translucency table; null when none.
// The set-up puts "green.lzw" there; the trails and ice scenes load their own and free it at their end.
extern Block* shade_table_picture;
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
void build_opening_tables();
constexpr int ANGLES_1280 = 1280;
constexpr int ANGLES_360 = 360;
constexpr int RECIPROCALS = 1024;
extern std::array<int, ANGLES_1280> sine_1280;  // trunc(256 sin), 1280 steps a turn
extern std::array<int, ANGLES_1280> cosine_1280;
extern std::array<int, ANGLES_360> sine_360;  // trunc(256 sin), 360 steps a turn
extern std::array<int, ANGLES_360> cosine_360;
extern std::array<int, RECIPROCALS> reciprocal_1024;  // 2024 / (k + 1)
extern std::array<int, ANGLES_1280> ray_step_x;       // cosine_1280 x (FAR - NEAR) / STEPS
extern std::array<int, ANGLES_1280> ray_step_y;       // sine_1280 x (FAR - NEAR) / STEPS
// The voxel landscape's rays: from NEAR to FAR map cells in STEPS steps.
constexpr int VOXEL_NEAR = 1;
constexpr int VOXEL_FAR = 25;
constexpr int VOXEL_STEPS = 64;

// The logo zoom: how far "kesrend.gif" reaches past each edge, and its growth per tick; 0 and 1 at the
// start of the logo scene.
extern int zoom;
extern int zoom_speed;
