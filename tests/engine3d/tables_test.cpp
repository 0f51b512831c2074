// Shade and translucency tables: the nearest-colour rule, computed the plain way here and compared with
// the engine's faster search on whole tables, and the shade table's known rows.
#include <cmath>
#include <filesystem>
#include <random>

#include "engine3d/tables.h"
#include "engine_fixture.h"
#include "tests/support/formats_support.h"
#include "toolkit/text.h"

using namespace engine_test;

namespace {

// The rule as stated: truncated distances, best starting at 655,350, strictly smaller wins.
uint8_t plain_nearest(const Palette& palette, int r, int g, int b, int wr = 1, int wg = 1, int wb = 1)
{
    int best = 655350, found = 0;
    for (int j = 0; j < 256; ++j) {
        double dr = wr * (palette[3 * j] - r), dg = wg * (palette[3 * j + 1] - g), db = wb * (palette[3 * j + 2] - b);
        int distance = static_cast<int>(std::sqrt(dr * dr + dg * dg + db * db));
        if (distance < best) {
            best = distance;
            found = j;
        }
    }
    return static_cast<uint8_t>(found);
}

std::vector<uint8_t> plain_shade_rows(int levels, const Palette& palette)
{
    std::vector<uint8_t> rows(static_cast<size_t>(levels + 1) * 256);
    for (int r = 0; r <= levels; ++r) {
        double d = std::min(static_cast<double>(r) / levels + 0.2, 1.0);
        for (int c = 0; c < 256; ++c)
            rows[static_cast<size_t>(r * 256 + c)] =
                plain_nearest(palette, static_cast<int>(palette[3 * c] * d), static_cast<int>(palette[3 * c + 1] * d),
                              static_cast<int>(palette[3 * c + 2] * d));
    }
    return rows;
}

// Palettes that stress the tie rule: random, with duplicates, ramps with many equally near entries.
std::vector<Palette> palettes()
{
    std::vector<Palette> result;
    std::mt19937 random(11);
    Palette noise{};
    for (uint8_t& component : noise)
        component = static_cast<uint8_t>(random() % 64);
    result.push_back(noise);
    Palette few{};
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            few[static_cast<size_t>(3 * i + k)] = static_cast<uint8_t>((i % 7) * 9 + k);
    result.push_back(few);
    Palette ramps{};
    for (int i = 0; i < 256; ++i) {
        ramps[static_cast<size_t>(3 * i)] = static_cast<uint8_t>((i % 64));
        ramps[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>((i / 64) * 21);
        ramps[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(63 - i % 64);
    }
    result.push_back(ramps);
    return result;
}

// A font whose every glyph is a solid 4 x 8 block.
std::vector<uint8_t> block_font()
{
    std::vector<uint8_t> font(17 + 256 + 4 + 8, 0);
    font[15] = 17;
    const int glyph = 17 + 256;
    for (int code = 0; code < 128; ++code) {
        font[static_cast<size_t>(17 + 2 * code)] = static_cast<uint8_t>(glyph & 0xFF);
        font[static_cast<size_t>(18 + 2 * code)] = static_cast<uint8_t>(glyph >> 8);
    }
    font[glyph] = 4;
    font[glyph + 2] = 8;
    for (int row = 0; row < 8; ++row)
        font[static_cast<size_t>(glyph + 4 + row)] = 0xF0;
    return font;
}

}  // namespace

TEST(ShadeTable, MatchesThePlainRuleOnWholeTables)
{
    for (const Palette& palette : palettes()) {
        for (int levels : {64, 128, 7}) {
            std::vector<uint8_t> rows(static_cast<size_t>(levels + 1) * 256);
            fill_shade_rows(levels, palette, rows);
            ASSERT_EQ(rows, plain_shade_rows(levels, palette)) << levels << " levels";
        }
    }
}

TEST(ShadeTable, KnownRows)
{
    // Colour 5 (40, 40, 40) at 20 % is (8, 8, 8), which colour 9 holds; every other colour is far.
    Palette palette{};
    for (int i = 0; i < 256; ++i) {
        palette[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(i % 64);
        palette[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(63 - i % 64);
        palette[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(i / 4);
    }
    for (int k = 0; k < 3; ++k) {
        palette[static_cast<size_t>(15 + k)] = 40;
        palette[static_cast<size_t>(27 + k)] = 8;
    }
    auto table = build_shade_table(64, palette);
    EXPECT_EQ((*table)[5], 9);
    // Rows from d = 1 on (52 and up) map each colour to itself when no two colours are equal.
    for (int r : {52, 64})
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ((*table)[static_cast<size_t>(r * 256 + c)], c) << "row " << r;

    // Equally near after truncation: the lower index wins, even where the squared distances differ.
    Palette tie{};
    tie.fill(63);
    const uint8_t near_colours[2][3] = {{8, 8, 8}, {13, 11, 11}};
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 3; ++k)
            tie[static_cast<size_t>(3 * (j + 1) + k)] = near_colours[j][k];
    EXPECT_EQ(nearest_colour(tie, 10, 10, 10), 1);  // sqrt(12) and sqrt(11) both truncate to 3
    EXPECT_EQ(nearest_colour(tie, 12, 11, 11), 2);  // sqrt(33) truncates to 5, sqrt(1) to 1
}

// The first line goes to the target of the moment, the level lines to the screen.
TEST(ShadeTable, ShowsItsProgressAndHoldsItsLevelsInTheTable)
{
    static std::vector<uint8_t> screen(320 * 200, 0);  // the toolkit keeps pointing at it
    {
        ScratchDir dir;
        dir.write("SYSTEM.VFN", block_font());
        std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        init_graphics(screen.data(), 320, 200, VIDEO_WINDOWED);
        std::filesystem::current_path(here);
    }
    const Palette palette = palettes()[0];
    Canvas canvas(64, 16);
    auto table = build_shade_table(64, palette);
    ASSERT_TRUE(table);
    EXPECT_EQ(canvas.at(1, 1), 15);
    EXPECT_EQ(screen[1 * 320 + 1], 0);
    EXPECT_EQ(screen[9 * 320 + 1], 15);
    EXPECT_EQ(draw_target().pixels, screen.data());

    std::vector<uint8_t> rows(65 * 256);
    fill_shade_rows(64, palette, rows);
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), table->begin()));
    // More levels than the table holds, or none, are held to 1..64.
    EXPECT_EQ(*build_shade_table(200, palette), *table);
    auto one = build_shade_table(0, palette);
    std::vector<uint8_t> one_level(2 * 256);
    fill_shade_rows(1, palette, one_level);
    EXPECT_TRUE(std::equal(one_level.begin(), one_level.end(), one->begin()));
}

TEST(TranslucencyTable, MatchesThePlainWeightedRule)
{
    const Palette palette = palettes()[0];
    auto table = make_translucency_table(palette);
    for (int b = 0; b < 256; b += 3) {
        for (int f = 0; f < 256; f += 5) {
            auto blend = [&](int k) { return static_cast<int>(0.4 * palette[3 * f + k] + 0.6 * palette[3 * b + k]); };
            ASSERT_EQ((*table)[static_cast<size_t>(b * 256 + f)],
                      plain_nearest(palette, blend(0), blend(1), blend(2), 30, 59, 11))
                << b << " over " << f;
        }
    }
}
