// Look-up tables tied to one palette: shade rows, fog rows and the 40 % translucency table.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/palette.h"

namespace art {

// The nearest entry to a 6-bit target by the renderer's rule: Euclidean distance truncated to an integer,
// the lowest index winning ties.
int nearest_by_rule(const Palette& palette, int r, int g, int b);

// Rows 0..levels (256 bytes each): row r maps each colour to the nearest colour to it scaled by
// min(r / levels + 0.2, 1).
std::vector<uint8_t> shade_rows(const Palette& palette, int levels);

// 256 x 256: entry [background][foreground] is the colour nearest to 40 % foreground over 60 % background,
// with distances weighted 30, 59, 11 per component.
std::vector<uint8_t> translucency_rows(const Palette& palette);

// 256 rows: row 4k (k = 0..63) maps each colour to the colour nearest to it mixed toward `sky` by
// fog(k); the three rows after each repeat it. Entry `sky_index` always maps to itself.
std::vector<uint8_t> fog_rows(const Palette& palette, int sky_index, float (*fog)(int step));

}  // namespace art
