// Shade and translucency tables: palette colours by light level, and blends of two colours.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "toolkit/palette.h"

constexpr int SHADE_LEVELS = 64;  // for the light scale 64
constexpr int SHADE_TABLE_BYTES = (SHADE_LEVELS + 1) * 256;

// Row r (light level, 0 darkest) at byte r * 256; entry c is the colour for colour c at that level.
using ShadeTable = std::array<uint8_t, SHADE_TABLE_BYTES>;
// Entry [background][foreground] at byte background * 256 + foreground.
using TranslucencyTable = std::array<uint8_t, 256 * 256>;

// Rows 0..levels (levels 1..64) for the palette, showing its progress on the screen as it goes:
// "Making shade table..." and "Color %03hi" per level.
std::unique_ptr<ShadeTable> build_shade_table(int16_t levels, const Palette& palette);

// The shade rule without progress text, for any number of levels (1 or more): writes rows 0..levels,
// (levels + 1) * 256 bytes, as far as they fit.
// Row r holds each colour scaled by min(r / levels + 0.2, 1), mapped to its nearest palette colour.
void fill_shade_rows(int levels, const Palette& palette, std::span<uint8_t> rows);

// Entry [b][f] = the nearest colour, by the weights 30, 59, 11, to 40 % of f over 60 % of b.
std::unique_ptr<TranslucencyTable> make_translucency_table(const Palette& palette);

// The lowest palette index at the smallest truncated distance sqrt(dr^2 + dg^2 + db^2) from (r, g, b).
uint8_t nearest_colour(const Palette& palette, int red, int green, int blue);
