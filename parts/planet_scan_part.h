// The planet-scan part (library "kestle.002", music "ZT-KEL.S3M"): a ship cruises past the Earth among the
// stars, a terminal scans the planet and shows a landscape scan and its findings, the ship flies over the
// planet, the terminal orders the capture, and a specimen is cloned.
//
// The scenes run in this order, each in its own file:
//   globe (parts/globe_scene.cpp), terminal intro, scanning, landscape scan, scan results, ship fly-by,
//   capture order, cloning.
// What the scenes share is in parts/planet_scan_state.h; each scene's header declares its run_ function.
// `stage` and `stage_ticks` are set by each scene at its start; every frame loop is a run_frame call and
// every busy wait pauses between its polls (runtime/frame_pacing.h).
#pragma once

constexpr const char* PLANET_SCAN_LIBRARY = "kestle.002";

// The whole part: set-up, the globe scene, the later scenes in order, tear-down.
void run_planet_scan_part();

// The steps of run_planet_scan_part, in its order; the globe scene (run_globe_scene, parts/globe_scene.h)
// runs between the set-up and end_globe_scene.
void set_up_planet_scan_part();  // ends with stage 0, stage_ticks 0, the ticks posted so far dropped
void end_globe_scene();          // "earth.gif" freed
void run_later_planet_scenes();  // the terminal screens, scan, fly-by and cloning in their order
void tear_down_planet_scan_part();
// Frees everything the part holds but its palettes and the terminal font; the tear-down is this, and a
// seek that leaves the part calls it.
void release_planet_scan_part();
