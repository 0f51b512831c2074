// The planet-scan part (library "kestle.002", music "ZT-KEL.S3M"): a ship cruises past the Earth among the
// stars, a terminal scans the planet and shows a landscape scan and its findings, the ship flies over the
// planet, the terminal orders the capture, and a specimen is cloned.
//
// The scenes run in this order, each in its own file:
//   globe (parts/globe_scene.cpp), terminal intro, scanning, landscape scan, scan results, ship fly-by,
//   capture order, cloning.
// `stage` and `stage_ticks` are set by each scene at its start; every frame loop is a run_frame call and
// every busy wait pauses between its polls (runtime/frame_pacing.h).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine3d/scene.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "toolkit/text.h"

constexpr const char* PLANET_SCAN_LIBRARY = "kestle.002";
constexpr const char* SHADE_TABLE_FILE = "shade.dat";

// What the part's scenes share. Everything but the two palettes and the terminal font is created by the
// set-up and freed by the tear-down.
struct PlanetScanPart {
    Palette palette{};   // the part palette: the colours of the picture loaded last
    Palette terminal{};  // the terminal screens' palette while a picture fades; black at program start
    Block* work = nullptr;     // 320 x 200 off-screen drawing target
    Block* earth = nullptr;    // "earth.gif", freed when the globe scene ends
    Block* texture = nullptr;  // "texture.pcx", texture slot 0
    std::vector<uint8_t> shade_table;  // the renderer's shade table (65 rows of 256)
    std::vector<Vertex3D> vertices;    // the vertex array of the part's one 3D scene
    Font* terminal_font = nullptr;     // "digital.vfn", loaded by the scanning screen and kept
};

PlanetScanPart& planet_scan();
std::span<Vertex3D> planet_vertices();

// The whole part: set-up, the globe scene, the later scenes in order, tear-down.
void run_planet_scan_part();

// The steps of run_planet_scan_part, in its order.
void set_up_planet_scan_part();  // ends with stage 0, stage_ticks 0, the ticks posted so far dropped
void run_globe_scene();          // stage 0 until 1 (parts/globe_scene.cpp)
void end_globe_scene();          // "earth.gif" freed
void run_later_planet_scenes();  // the terminal screens, scan, fly-by and cloning in their order
void tear_down_planet_scan_part();

// The part's shade table: "shade.dat" from the library or the current directory, or else built from the
// part palette (with its progress text on the screen) and written to "shade.dat" for the next run.
std::vector<uint8_t> read_or_build_shade_table(const Palette& palette);
// "shade.dat" as the library member, or as the plain file when the library has no such member; empty
// when neither exists. A file or member shorter than 16,640 bytes counts as missing.
std::vector<uint8_t> read_shade_table_file();

// Drops the ticks posted so far and waits until `ticks` more have been posted, calling `poll` (when
// given) and pausing 1 ms at each poll.
void wait_ticks(int ticks, const std::function<void()>& poll = {});
// True in the windowed program.
bool planet_windowed();
