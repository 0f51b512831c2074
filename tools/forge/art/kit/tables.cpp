/*
 * Both shade and translucency tables come straight from the engine's builders and only change
 * container here. The fog table is mixed in this code, and the engine's nearest_colour then picks
 * an entry for each mix.
 */
#include "tools/forge/art/kit/tables.h"

#include <cmath>
#include <cstring>

#include "engine3d/tables.h"

namespace forge {

std::vector<uint8_t> shade_rows(const Palette& palette, int levels)
{
    // Levels 0 and `levels` both get a row: 64 levels take 65 rows, or 16,640 bytes.
    std::vector<uint8_t> table(static_cast<size_t>(levels + 1) * 256);
    fill_shade_rows(levels, palette, table);
    return table;
}

std::vector<uint8_t> translucency_rows(const Palette& palette)
{
    std::unique_ptr<TranslucencyTable> table = make_translucency_table(palette);
    return {table->begin(), table->end()};
}

std::vector<uint8_t> fog_rows(const Palette& palette, int sky_index, float (*fog)(int step))
{
    std::vector<uint8_t> table(256 * 256);
    int sky[3] = {palette[sky_index * 3], palette[sky_index * 3 + 1], palette[sky_index * 3 + 2]};
    for (int k = 0; k < 64; ++k) {
        float t = fog(k);
        uint8_t* row = &table[static_cast<size_t>(k) * 4 * 256];
        for (int c = 0; c < 256; ++c) {
            int mixed[3];
            for (int i = 0; i < 3; ++i)
                mixed[i] = static_cast<int>(std::lround(palette[c * 3 + i] + (sky[i] - palette[c * 3 + i]) * t));
            // A search could return another entry of the same colour, so the sky index is written
            // directly.
            row[c] = c == sky_index ? static_cast<uint8_t>(sky_index)
                                    : nearest_colour(palette, mixed[0], mixed[1], mixed[2]);
        }
        for (int copy = 1; copy < 4; ++copy)
            std::memcpy(row + copy * 256, row, 256);
    }
    return table;
}

}  // namespace forge
