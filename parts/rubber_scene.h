// The rubber-picture scene of the opening part: "arn.gif" cut into a mesh of 41 points and 59 textured
// triangles that drifts over the upper 179 rows, bouncing off the edges while it turns, later wobbling in
// time with the music; "crush.gif" stays in the bottom rows.
#pragma once

#include <array>

#include "engine3d/raster.h"
#include "parts/rubber_mesh.h"

// The mesh stays within columns 0..319 and rows 0..RUBBER_BOTTOM; "crush.gif" fills the rows below.
constexpr int RUBBER_RIGHT = 319;
constexpr int RUBBER_BOTTOM = 178;
constexpr int RUBBER_LIGHTS = 16;

// The triangles of the rest mesh in drawing order, with point numbers from 0.
extern const std::array<std::array<int, 3>, RUBBER_TRIANGLES> RUBBER_TRIANGLE_POINTS;

// A point of the live mesh: its screen position, and how far an edge has pushed it back (the overshoot
// still to be worked off, one pixel a tick).
struct LivePoint {
    int x, y;
    int ox, oy;
};

// The motion of the mesh. The values are those of program start; the scene does not reset them, so a
// second run of the show goes on from where the first left the mesh (mesh_scale aside).
struct RubberMotion {
    int pos_x = 160, pos_y = 100;  // centre of the mesh on the screen
    int vel_x = 1, vel_y = 1;      // pixels a tick
    int angle = 0;                 // degrees, 0..359
    int spin = 1;                  // degrees a tick
    int phase = 0;                 // wobble phase, degrees 0..359
    int wobble_mode = 0;           // 0 plain, 1 stretch, 2 stretch through a mirror image
    int lights_out = 0;            // colours already gone dark, 0..16
    float mesh_scale = 1.0f;
    std::array<LivePoint, RUBBER_POINTS> live{};
    std::array<PolyVertex, RUBBER_POINTS> screen{};  // x, y from the live mesh; u, v the rest position
};

RubberMotion& rubber_motion();

// The scene: from the stage the previous scene left (5, or 6 after the voxel landscape) until stage 7.
void run_rubber_picture_scene();
// Its start (the picture's palette, "crush.gif" at the bottom of the screen, the work block cleared as the
// drawing target) and one frame of its loop.
void start_rubber_picture_scene();
void rubber_picture_frame();
// The per-frame updater: takes the ticks posted since the last frame and performs each one singly.
void update_rubber_picture();
// The same with the ticks taken and the song position read by the caller.
void advance_rubber_picture(int ticks, int song);
// One tick of motion, into the live mesh and the screen vertices.
void step_mesh();
// The 59 triangles with "arn.gif" as texture, into the current drawing target.
void draw_mesh();
