// The globe scene, the first of the planet-scan part: the textured ship cruises among 300 stars past the
// Earth, turns twice about the vertical and twice about the horizontal, then rises while the picture fades
// to black. It keeps its own time: 2191 ticks plus one idle tick, whatever the music does.
#pragma once

#include <array>

#include "engine3d/scene.h"

constexpr int STAR_POINTS = 300;
constexpr int EARTH_POINT = 299;  // the last point is the Earth's position; 0..298 are stars
constexpr int EARTH_HALF_SIZE = 97;  // "earth.gif" is drawn centred on its point
constexpr int STAR_COLOUR = 63;
constexpr int GLOBE_LAST_TICK = 2190;  // the first idle pass past it ends the scene

struct StarPoint {
    Vec3 position;
    Vec3 normal;  // position x 1.25e-5: the point is skipped when the viewer is behind it
};

std::array<StarPoint, STAR_POINTS>& star_points();

// Sets the 300 points: stars on a sphere of radius 80000 from two draws of the show's generator each,
// the Earth nearly at (0, -80000, 0).
void place_stars();
// Draws the stars (colour 63) and the Earth into the current target, seen by the current camera.
void draw_stars();
// The per-frame updater: the camera's cruise, turns and rise and the final fade, by the ticks posted.
void update_globe_scene();
void advance_globe_scene(int ticks);
// One frame: updated, drawn into the part's work block, copied to the screen.
void globe_frame();
// The scene: stage 0 until 1.
void run_globe_scene();
