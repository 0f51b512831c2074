// The triangle fillers: rows and spans drawn or left out, clipping, and the fixed-point stepping rules.
#include <array>
#include <functional>

#include "engine_fixture.h"

using namespace engine_test;

namespace {

enum class Filler { FLAT, GOURAUD, GOURAUD_TRANSLUCENT, TEXTURED, FLAT_TEXTURED, GOURAUD_TEXTURED, TRANSLUCENT_TEXTURED };

constexpr Filler ALL_FILLERS[] = {Filler::FLAT,          Filler::GOURAUD,          Filler::GOURAUD_TRANSLUCENT,
                                  Filler::TEXTURED,      Filler::FLAT_TEXTURED,    Filler::GOURAUD_TEXTURED,
                                  Filler::TRANSLUCENT_TEXTURED};

const char* name_of(Filler filler)
{
    const char* names[] = {"flat", "gouraud", "gouraud translucent", "textured", "flat textured", "gouraud textured",
                           "translucent textured"};
    return names[static_cast<int>(filler)];
}

bool drops_last_row(Filler f)
{
    return f == Filler::FLAT || f == Filler::GOURAUD_TRANSLUCENT || f == Filler::TRANSLUCENT_TEXTURED;
}
bool drops_right_column(Filler f) { return f == Filler::GOURAUD_TRANSLUCENT || f == Filler::TRANSLUCENT_TEXTURED; }

// Tables whose every entry is non-zero, so that every drawn pixel shows.
struct Tables {
    std::vector<uint8_t> shade = std::vector<uint8_t>(256 * 256);
    std::vector<uint8_t> translucency = std::vector<uint8_t>(256 * 256);
    BlockPtr texture = make_texture([](int u, int v) { return 1 + (u * 7 + v * 3) % 250; });
    Tables()
    {
        for (size_t i = 0; i < shade.size(); ++i) {
            shade[i] = static_cast<uint8_t>(1 + (i * 13) % 251);
            translucency[i] = static_cast<uint8_t>(1 + (i * 31) % 253);
        }
    }
};

void fill(Filler filler, const PolyTriangle& t, const Tables& tables)
{
    switch (filler) {
    case Filler::FLAT:
        set_color(9);
        fill_flat_triangle(t);
        break;
    case Filler::GOURAUD:
        fill_gouraud_triangle(t);
        break;
    case Filler::GOURAUD_TRANSLUCENT:
        fill_gouraud_translucent_triangle(t, tables.translucency.data());
        break;
    case Filler::TEXTURED:
        fill_textured_triangle(t, tables.texture.get());
        break;
    case Filler::FLAT_TEXTURED:
        fill_flat_textured_triangle(t, tables.texture.get(), 3, tables.shade.data());
        break;
    case Filler::GOURAUD_TEXTURED:
        fill_gouraud_textured_triangle(t, tables.texture.get(), tables.shade.data());
        break;
    case Filler::TRANSLUCENT_TEXTURED:
        fill_translucent_textured_triangle(t, tables.texture.get(), tables.translucency.data());
        break;
    }
}

// A triangle with every attribute varying, shades 1..100.
PolyTriangle varied(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    return {vertex(x0, y0, 3, 250, 1), vertex(x1, y1, 300, -20, 100), vertex(x2, y2, -40, 90, 50)};
}

}  // namespace

TEST(Fillers, OneRowTrianglesDrawOnlyWhenTheLastRowIsIncluded)
{
    Tables tables;
    const PolyTriangle t = {vertex(2, 5, 0, 0, 20), vertex(8, 5, 0, 0, 20), vertex(14, 5, 0, 0, 20)};
    for (Filler filler : ALL_FILLERS) {
        Canvas canvas(32, 16);
        fill(filler, t, tables);
        if (drops_last_row(filler)) {
            EXPECT_EQ(canvas.painted(), 0) << name_of(filler);
            continue;
        }
        // The span runs between the long edge and the first short edge: columns 2 to 8.
        EXPECT_EQ(canvas.painted(), 7) << name_of(filler);
        EXPECT_NE(canvas.at(2, 5), 0) << name_of(filler);
        EXPECT_NE(canvas.at(8, 5), 0) << name_of(filler);
    }
}

TEST(Fillers, TrianglesOutsideTheClipRectangleWriteNothing)
{
    Tables tables;
    const PolyTriangle outside[] = {
        varied(20, 0, 40, 9, 25, 4),       // above
        varied(20, 31, 40, 50, 25, 40),    // below
        varied(0, 12, 9, 20, 4, 30),       // left
        varied(51, 12, 70, 20, 60, 30),    // right
        varied(-300, -100, -200, 5, -250, 300),
    };
    for (Filler filler : ALL_FILLERS) {
        for (const PolyTriangle& t : outside) {
            Canvas canvas(64, 40);
            set_clip(10, 10, 50, 30);
            fill(filler, t, tables);
            EXPECT_EQ(canvas.painted(), 0) << name_of(filler);
        }
    }
}

// Clipping cuts whole rows and spans and advances x and the attributes to the first drawn row and column,
// so every pixel inside the clip rectangle is the one an unclipped fill draws — except where a filler
// leaves out its last row or right column, which the clip then moves to its own bottom row and right column.
TEST(Fillers, ClippingNeverChangesADrawnPixel)
{
    Tables tables;
    const PolyTriangle triangles[] = {
        varied(5, 3, 90, 40, 30, 75), varied(-20, -15, 70, 10, 10, 79), varied(79, -5, 0, 40, 60, 90),
        varied(40, 0, 41, 79, 39, 40), varied(-100, 20, 200, 30, 50, 60)};
    const int left = 12, top = 9, right = 61, bottom = 55;
    for (Filler filler : ALL_FILLERS) {
        for (const PolyTriangle& t : triangles) {
            Canvas whole(80, 80, 0);
            fill(filler, t, tables);
            std::vector<uint8_t> expected = whole.pixels();
            Canvas clipped(80, 80, 0);
            set_clip(left, top, right, bottom);
            fill(filler, t, tables);
            for (int y = 0; y < 80; ++y) {
                for (int x = 0; x < 80; ++x) {
                    bool inside = x >= left && x <= right && y >= top && y <= bottom;
                    bool cut_edge = (drops_last_row(filler) && y == bottom) || (drops_right_column(filler) && x == right);
                    if (!inside) {
                        ASSERT_EQ(clipped.at(x, y), 0) << name_of(filler) << " at " << x << "," << y;
                    } else if (!cut_edge) {
                        ASSERT_EQ(clipped.at(x, y), expected[static_cast<size_t>(y * 80 + x)])
                            << name_of(filler) << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// The translucent fillers cover what the opaque ones cover, less each span's right end and the last row.
TEST(Fillers, TranslucentFillersLeaveOutTheLastRowAndRightColumn)
{
    Tables tables;
    std::vector<uint8_t> sevens(256 * 256, 7);
    const PolyTriangle triangles[] = {varied(10, 10, 30, 10, 10, 30), varied(5, 2, 60, 20, 25, 45)};
    for (const PolyTriangle& t : triangles) {
        for (bool textured : {true, false}) {
            Canvas opaque(64, 48, 0);
            if (textured)
                fill_textured_triangle(t, tables.texture.get());
            else
                fill_gouraud_triangle(t);
            Canvas blended(64, 48, 200);
            if (textured)
                fill_translucent_textured_triangle(t, tables.texture.get(), sevens.data());
            else
                fill_gouraud_translucent_triangle(t, sevens.data());
            int last_row = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    if (opaque.at(x, y))
                        last_row = y;
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 64; ++x) {
                    bool covered = opaque.at(x, y) != 0;
                    bool right_end = covered && (x == 63 || opaque.at(x + 1, y) == 0);
                    uint8_t expected = covered && !right_end && y != last_row ? 7 : 200;
                    ASSERT_EQ(blended.at(x, y), expected) << (textured ? "textured" : "gouraud") << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(Fillers, EdgesStepOverOneColumnMoreThanTheyCover)
{
    // The long edge from x 10 to x 0 over 11 rows ends at column 1.
    Canvas canvas(32, 16);
    fill_gouraud_triangle({vertex(10, 0, 0, 0, 5), vertex(20, 5, 0, 0, 5), vertex(0, 10, 0, 0, 5)});
    EXPECT_EQ(canvas.at(0, 10), 0);
    EXPECT_EQ(canvas.at(1, 10), 5);
}

// Spans on one row (a one-row triangle spans from its first to its second vertex), with the pixels each
// filler writes through tables that show the interpolated value itself.
TEST(Fillers, SpanStepsFollowTheirBiases)
{
    std::vector<uint8_t> row_number(256 * 256);
    for (size_t i = 0; i < row_number.size(); ++i)
        row_number[i] = static_cast<uint8_t>(i / 256);
    std::vector<uint8_t> identity(256 * 256);
    for (size_t i = 0; i < identity.size(); ++i)
        identity[i] = static_cast<uint8_t>(i % 256);
    BlockPtr by_u = make_texture([](int u, int) { return u; });
    struct Case {
        const char* what;
        std::function<void()> draw;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // Shade step (5120 - 2560 + 1) / 11 = 232.
        {"gouraud 10 to 20", [] { fill_gouraud_triangle({vertex(0, 0, 0, 0, 10), vertex(10, 0, 0, 0, 20), vertex(15, 0)}); },
         {10, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        // The same step, taken before the first look-up.
        {"gouraud textured 0 to 10",
         [&] { fill_gouraud_textured_triangle({vertex(0, 0, 0, 0, 0), vertex(10, 0, 0, 0, 10), vertex(15, 0)}, by_u.get(), row_number.data()); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9}},
        // u step 2304 / 10 = 230: short of a texel per pixel.
        {"textured u 0 to 9", [&] { fill_textured_triangle({vertex(0, 0, 0), vertex(9, 0, 9), vertex(15, 0)}, by_u.get()); },
         {0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        // u step (2304 + 256) / 10 = 256: one texel per pixel.
        {"flat textured u 0 to 9",
         [&] { fill_flat_textured_triangle({vertex(0, 0, 0), vertex(9, 0, 9), vertex(15, 0)}, by_u.get(), 0, identity.data()); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // u runs past 255 and continues with texel 0 of the same row.
        {"textured wraps", [&] { fill_textured_triangle({vertex(0, 0, 250), vertex(9, 0, 260), vertex(15, 0)}, by_u.get()); },
         {250, 251, 252, 253, 254, 255, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        Canvas canvas(16, 1, 77);
        c.draw();
        std::vector<int> drawn;
        for (int x = 0; x < 16 && canvas.at(x, 0) != 77; ++x)
            drawn.push_back(canvas.at(x, 0));
        EXPECT_EQ(drawn, c.expected) << c.what;
    }
}

// u and v step as one 32-bit word, v above u: a falling u adds its step's complement, whose carry out of
// u's half runs into v's fraction on every pixel where u does not cross a multiple of 256 texels.
TEST(Fillers, PackedTextureStepCarriesFromUIntoV)
{
    BlockPtr by_v = make_texture([](int, int v) { return v; });
    Canvas canvas(300, 1, 77);
    // u from 300 to 0 texels over 300 pixels: step -256, stored as 0xFF00 in u's half.
    fill_textured_triangle({vertex(0, 0, 300, 0), vertex(299, 0, 0, 0), vertex(299, 0)}, by_v.get());
    int first_row_one = -1;
    for (int x = 0; x < 300 && first_row_one < 0; ++x)
        if (canvas.at(x, 0) == 1)
            first_row_one = x;
    // 256 carries lift v to texel row 1; the step that crosses u = 256 texels (after 44 pixels) carries none.
    EXPECT_EQ(first_row_one, 257);
    EXPECT_EQ(canvas.at(299, 0), 1);
}

TEST(Fillers, FlatTexturedUsesTheGivenShadeRow)
{
    BlockPtr texture = make_texture([](int u, int v) { return (u * 3 + v * 5) & 255; });
    std::vector<uint8_t> table(65 * 256);
    for (int c = 0; c < 256; ++c) {
        table[c] = static_cast<uint8_t>(c);              // row 0: identity
        table[256 + c] = static_cast<uint8_t>(255 - c);  // row 1: inverted
        table[64 * 256 + c] = 0;
    }
    const PolyTriangle t = {vertex(0, 0, 0, 0), vertex(40, 5, 60, 20), vertex(10, 30, 15, 70)};
    Canvas plain(48, 32, 0);
    fill_flat_textured_triangle(t, texture.get(), 0, table.data());
    std::vector<uint8_t> unchanged = plain.pixels();
    Canvas inverted(48, 32, 0);
    fill_flat_textured_triangle(t, texture.get(), 1, table.data());
    Canvas coverage(48, 32, 0);
    fill_flat_textured_triangle(t, texture.get(), 0, std::vector<uint8_t>(65 * 256, 1).data());
    int drawn = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            if (coverage.at(x, y)) {
                ++drawn;
                ASSERT_EQ(inverted.at(x, y), 255 - unchanged[static_cast<size_t>(y * 48 + x)]);
            }
    EXPECT_GT(drawn, 300);
}
