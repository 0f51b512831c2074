// What the scenes of the planet-scan part share: the part record (palettes, work block, pictures, shade
// table, the scene's vertex array, the terminal font) and the part's shade table file. The part's driver
// (parts/planet_scan_part.h) and every scene of the part read it; it includes neither of them.
//
// Like every part's shared state, it is one record reached through an accessor, defined in one file
// (parts/planet_scan_state.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine3d/scene.h"
#include "toolkit/graphics.h"
#include "toolkit/owned_block.h"
#include "toolkit/palette.h"
#include "toolkit/text.h"

constexpr const char* SHADE_TABLE_FILE = "shade.dat";

// What the part's scenes share. Everything but the two palettes and the terminal font is created by the
// set-up and freed by the tear-down.
struct PlanetScanPart {
    Palette palette{};   // the part palette: the colours of the picture loaded last
    Palette terminal{};  // the terminal screens' palette while a picture fades; black at program start
    OwnedBlock work;     // 320 x 200 off-screen drawing target
    OwnedBlock earth;    // "earth.gif", freed when the globe scene ends
    OwnedBlock texture;  // "texture.pcx", texture slot 0
    std::vector<uint8_t> shade_table;  // the renderer's shade table (65 rows of 256)
    std::vector<Vertex3D> vertices;    // the vertex array of the part's one 3D scene
    Font* terminal_font = nullptr;     // "digital.vfn", loaded by the scanning screen and kept
};

PlanetScanPart& planet_scan();
std::span<Vertex3D> planet_vertices();

// The part's shade table (read with the part's set-up, parts/planet_scan_part.cpp): "shade.dat" from the
// library or the current directory, or else built from the part palette (with its progress text on the
// screen) and written to "shade.dat" for the next run.
std::vector<uint8_t> read_or_build_shade_table(const Palette& palette);
// "shade.dat" as the library member, or as the plain file when the library has no such member; empty
// when neither exists. A file or member shorter than 16,640 bytes counts as missing.
std::vector<uint8_t> read_shade_table_file();
