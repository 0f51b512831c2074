// Look-up tables tied to one palette, made by the 3D engine's own rules: shade rows, the 40 % translucency
// table, and the voxel landscape's fog rows.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/palette.h"

namespace forge {

// Rows 0..levels (256 bytes each) by the engine's shade rule.
std::vector<uint8_t> shade_rows(const Palette& palette, int levels);

// 256 x 256 by the engine's translucency rule.
std::vector<uint8_t> translucency_rows(const Palette& palette);

// 256 rows: row 4k (k = 0..63) maps each colour to the engine's nearest colour to it mixed toward the
// entry `sky_index` by fog(k); the three rows after each repeat it. The sky entry maps to itself.
std::vector<uint8_t> fog_rows(const Palette& palette, int sky_index, float (*fog)(int step));

}  // namespace forge
