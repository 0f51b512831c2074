// Nearest-colour tables. The rule compares distances truncated to integers, the lowest index winning a
// tie; it is evaluated here without square roots: the winner is the lowest index whose squared distance
// lies below (m + 1)^2, where m is the truncated root of the smallest squared distance. That picks the
// same entry as the sequential search (strictly smaller truncated distance replaces the best), since
// trunc(sqrt(s)) <= m exactly when s < (m + 1)^2.
#include "engine3d/tables.h"

#include <algorithm>
#include <cmath>

#include "toolkit/graphics.h"
#include "toolkit/text.h"

namespace {

// The palette's components as separate arrays, with the weights of the distance applied.
struct Candidates {
    int32_t red[256], green[256], blue[256];
    int32_t weight_red, weight_green, weight_blue;

    Candidates(const Palette& palette, int32_t wr, int32_t wg, int32_t wb)
        : weight_red(wr), weight_green(wg), weight_blue(wb)
    {
        for (int j = 0; j < 256; ++j) {
            red[j] = palette[3 * j] * wr;
            green[j] = palette[3 * j + 1] * wg;
            blue[j] = palette[3 * j + 2] * wb;
        }
    }

    uint8_t nearest(int32_t r, int32_t g, int32_t b) const
    {
        r *= weight_red;
        g *= weight_green;
        b *= weight_blue;
        int32_t squares[256];
        int32_t smallest = INT32_MAX;
        for (int j = 0; j < 256; ++j) {
            int32_t dr = red[j] - r, dg = green[j] - g, db = blue[j] - b;
            squares[j] = dr * dr + dg * dg + db * db;
            smallest = std::min(smallest, squares[j]);
        }
        const auto root = static_cast<int64_t>(std::sqrt(static_cast<double>(smallest)));
        const int64_t bound = (root + 1) * (root + 1);
        int j = 0;
        while (squares[j] >= bound)
            ++j;
        return static_cast<uint8_t>(j);
    }
};

// Row r: each colour scaled by d = r / levels + 0.2 (at most 1), mapped to its nearest colour.
void fill_shade_row(const Candidates& candidates, const Palette& palette, int levels, int r, uint8_t* row)
{
    const double d = std::min(static_cast<double>(r) / levels + 0.2, 1.0);
    for (int c = 0; c < 256; ++c)
        row[c] = candidates.nearest(static_cast<int32_t>(palette[3 * c] * d),
                                    static_cast<int32_t>(palette[3 * c + 1] * d),
                                    static_cast<int32_t>(palette[3 * c + 2] * d));
}

}  // namespace

uint8_t nearest_colour(const Palette& palette, int red, int green, int blue)
{
    return Candidates(palette, 1, 1, 1).nearest(red, green, blue);
}

void fill_shade_rows(int levels, const Palette& palette, std::span<uint8_t> rows)
{
    if (levels < 1)
        return;
    const Candidates candidates(palette, 1, 1, 1);
    for (int r = 0; r <= levels && static_cast<size_t>(r + 1) * 256 <= rows.size(); ++r)
        fill_shade_row(candidates, palette, levels, r, rows.data() + static_cast<size_t>(r) * 256);
}

// Levels outside 1..64 would divide by zero or run past the table's 65 rows; they are held to that range.
std::unique_ptr<ShadeTable> build_shade_table(int16_t levels, const Palette& palette)
{
    auto table = std::make_unique<ShadeTable>();
    table->fill(0);
    const int n = std::clamp<int>(levels, 1, SHADE_LEVELS);
    const Candidates candidates(palette, 1, 1, 1);
    set_text_color(15);
    set_text_mode(TEXT_BOTH);
    print_text(0, 0, nullptr, "Making shade table...");
    reset_draw_target();
    for (int r = 0; r <= n; ++r) {
        print_text(0, 8, nullptr, "Color %03hi", static_cast<short>(r));
        fill_shade_row(candidates, palette, n, r, table->data() + static_cast<size_t>(r) * 256);
    }
    return table;
}

std::unique_ptr<TranslucencyTable> make_translucency_table(const Palette& palette)
{
    auto table = std::make_unique<TranslucencyTable>();
    const Candidates candidates(palette, 30, 59, 11);
    for (int b = 0; b < 256; ++b) {
        for (int f = 0; f < 256; ++f) {
            auto blend = [&](int k) {
                return static_cast<int32_t>(0.4 * palette[3 * f + k] + 0.6 * palette[3 * b + k]);
            };
            (*table)[static_cast<size_t>(b * 256 + f)] = candidates.nearest(blend(0), blend(1), blend(2));
        }
    }
    return table;
}
