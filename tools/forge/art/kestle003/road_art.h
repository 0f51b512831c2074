// The road part's art, all on one palette: the coastal ground (its tiles and map), the seagull (texture,
// scene and texture coordinates) and the credits font.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/forge/art/kit/image.h"
#include "tools/forge/art/kit/tds_scene.h"
#include "tools/writers/sprite_writer.h"

namespace forge {

// Palette entries of the part: 0 black (transparent in the credits), then the font, the gull, the ground.
constexpr int FONT_FIRST_ENTRY = 1;
constexpr int FONT_ENTRIES = 23;
constexpr int GULL_FIRST_ENTRY = FONT_FIRST_ENTRY + FONT_ENTRIES;
constexpr int GULL_ENTRIES = 32;
constexpr int GROUND_FIRST_ENTRY = GULL_FIRST_ENTRY + GULL_ENTRIES;
constexpr int GROUND_ENTRIES = 256 - GROUND_FIRST_ENTRY;

// ---- The ground: 1024 x 1024 texels from 32 x 32 tiles ----

constexpr int GROUND_TEXELS = 1024;
constexpr int GROUND_TILE = 32;
constexpr int GROUND_CELLS = GROUND_TEXELS / GROUND_TILE;
// The texture row under the viewer at the start, where the road runs along the texture's rows.
constexpr float ROAD_CENTRE_V = 570.0f;

// The ground painted in full colour. Every tile row repeats along u with the period (in tiles) that
// ground_row_periods gives, exactly: the tiles of a row beyond its period are copies.
RgbImage paint_ground();
std::array<int, GROUND_CELLS> ground_row_periods();

struct GroundTiles {
    std::vector<std::optional<SpriteImage>> tiles;  // tile number -> image
    std::vector<uint16_t> map;                      // 32 x 32 tile numbers, row by row
};
// Cuts the indexed ground into tiles, one image per different tile.
GroundTiles cut_ground(const Picture& ground);

// ---- The seagull ----

struct GullArt {
    RgbImage texture;                // 256 x 256
    std::vector<SceneObject> halves;  // object 0 the left half, object 1 the right
    std::vector<V3> pivots;           // each half turns about the ridge of the back
    SceneCamera camera;
    std::vector<FaceUv> uv;  // per face of the whole scene, in face order
};
GullArt make_gull();

// ---- The credits font ----

// Glyphs by character code (0-127): a bright gradient with a dark rim, on colour 0.
std::vector<std::optional<SpriteImage>> make_credits_font(const Palette& palette);
// The font's colours, for entries FONT_FIRST_ENTRY onward.
void put_font_colours(Palette& palette);

}  // namespace forge
