/*
 * Builds the tables by trying all 256 palette entries for each wanted colour. Shade and fog rows
 * share one plain distance search, while translucency has its own search with weighted channels.
 * Both cut distances to whole numbers and keep the first of equals, so the palette's order affects
 * the result.
 */
#include "tools/forge/art/tables.h"

#include <cmath>
#include <cstring>

namespace art {
namespace {

// floor(sqrt(d)) for every squared distance of 6-bit colours.
const std::vector<uint16_t>& integer_roots()
{
    // Built on the first call and kept. The largest squared distance is 3 * 63 * 63 = 11,907,
    // hence one entry more.
    static const std::vector<uint16_t> roots = [] {
        std::vector<uint16_t> r(3 * 63 * 63 + 1);
        for (size_t d = 0; d < r.size(); ++d)
            r[d] = static_cast<uint16_t>(std::sqrt(static_cast<double>(d)));
        return r;
    }();
    return roots;
}

}  // namespace

// Palette and target components must lie in 0..63, or the squared distance runs past the root
// table. Squared distances 4 and 8 both have root 2, so the lower index wins even if it is the
// farther one.
int nearest_by_rule(const Palette& palette, int r, int g, int b)
{
    const auto& roots = integer_roots();
    int best = 0, best_distance = 655350;
    for (int j = 0; j < 256; ++j) {
        int dr = palette[j * 3] - r, dg = palette[j * 3 + 1] - g, db = palette[j * 3 + 2] - b;
        int d = roots[dr * dr + dg * dg + db * db];
        if (d < best_distance) {
            best_distance = d;
            best = j;
        }
    }
    return best;
}

std::vector<uint8_t> shade_rows(const Palette& palette, int levels)
{
    std::vector<uint8_t> table(static_cast<size_t>(levels + 1) * 256);
    for (int row = 0; row <= levels; ++row) {
        // With 64 levels, row 0 keeps 20 % of the brightness and row 32 keeps 70 %; from row 52 on
        // the sum passes 1 and is capped. `levels` must be at least 1.
        double d = static_cast<double>(row) / levels + 0.2;
        if (d > 1.0)
            d = 1.0;
        for (int c = 0; c < 256; ++c)
            table[static_cast<size_t>(row) * 256 + c] = static_cast<uint8_t>(
                nearest_by_rule(palette, static_cast<int>(palette[c * 3] * d), static_cast<int>(palette[c * 3 + 1] * d),
                                static_cast<int>(palette[c * 3 + 2] * d)));
    }
    return table;
}

std::vector<uint8_t> translucency_rows(const Palette& palette)
{
    std::vector<uint8_t> table(256 * 256);
    for (int back = 0; back < 256; ++back)
        for (int fore = 0; fore < 256; ++fore) {
            // The row is the background and the column the foreground. Foreground 63 over
            // background 0 gives 25.2, cut to 25; swapped, 37.8 is cut to 37.
            int target[3];
            for (int k = 0; k < 3; ++k)
                target[k] = static_cast<int>(0.4 * palette[fore * 3 + k] + 0.6 * palette[back * 3 + k]);
            int best = 0;
            double best_distance = 655350;
            for (int j = 0; j < 256; ++j) {
                // Green errors weigh most: a blue miss of 5 counts 55 and still beats a green miss
                // of 1, which counts 59.
                double dr = 30.0 * (palette[j * 3] - target[0]), dg = 59.0 * (palette[j * 3 + 1] - target[1]),
                       db = 11.0 * (palette[j * 3 + 2] - target[2]);
                double d = std::trunc(std::sqrt(dr * dr + dg * dg + db * db));
                if (d < best_distance) {
                    best_distance = d;
                    best = j;
                }
            }
            table[static_cast<size_t>(back) * 256 + fore] = static_cast<uint8_t>(best);
        }
    return table;
}

std::vector<uint8_t> fog_rows(const Palette& palette, int sky_index, float (*fog)(int step))
{
    std::vector<uint8_t> table(256 * 256);
    int sky[3] = {palette[sky_index * 3], palette[sky_index * 3 + 1], palette[sky_index * 3 + 2]};
    for (int k = 0; k < 64; ++k) {
        // A `t` within 0..1 keeps every mix between two palette values, as nearest_by_rule needs.
        // A component of 10 with sky 50 and t = 0.25 becomes 20.
        float t = fog(k);
        uint8_t* row = &table[static_cast<size_t>(k) * 4 * 256];
        for (int c = 0; c < 256; ++c) {
            int mixed[3];
            for (int i = 0; i < 3; ++i)
                mixed[i] = static_cast<int>(std::lround(palette[c * 3 + i] + (sky[i] - palette[c * 3 + i]) * t));
            // The search might settle on an earlier entry as close as the sky's own, so the sky
            // skips it.
            row[c] = c == sky_index ? static_cast<uint8_t>(sky_index)
                                    : static_cast<uint8_t>(nearest_by_rule(palette, mixed[0], mixed[1], mixed[2]));
        }
        for (int copy = 1; copy < 4; ++copy)
            std::memcpy(row + copy * 256, row, 256);
    }
    return table;
}

}  // namespace art
