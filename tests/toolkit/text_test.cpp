#include "toolkit_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace toolkit_test;

namespace {

// Art of various widths: rows of one byte, of two bytes (12 and 16 pixels) and of eight (64 pixels).
const std::map<uint8_t, GlyphArt> kGlyphs = {
    {'a', {6, {"XXXXXX", "X....X", ".XXXX."}}},
    {'b', {7, {"X.X.X.X", ".X.X.X."}}},
    {'c', {8, {"X......X", ".XXXXXX.", "XX....XX"}}},
    {'d', {12, {"X..........X", "XXXXXXXXX..X", "........XXXX", ".X.X.X.X.X.X"}}},
    {'e', {16, {"XXXXXXXX........", "........XXXXXXXX"}}},
    {'f', {64, {std::string(64, 'X'), "X" + std::string(62, '.') + "X"}}},
    {'g', {0, {}}},
    {'h', {3, {"X.X", ".X.", "X.X", ".X.", "X.X"}}},
};

struct TextCase {
    uint8_t code;
    int16_t x, y;
    int16_t clip_left, clip_top, clip_right, clip_bottom;
    TextMode mode;
};

// The pixel a glyph drawn at (x, y) must leave at (tx, ty): text colour on set bits unless the mode is
// TEXT_BACKGROUND, colour 0 on clear bits unless it is TEXT_FOREGROUND, inside the clip only.
uint8_t expected_text(const TextCase& c, uint8_t colour, int tx, int ty, uint8_t before)
{
    const GlyphArt& art = kGlyphs.at(c.code);
    int gx = tx - c.x, gy = ty - c.y;
    if (gx < 0 || gx >= art.width || gy < 0 || gy >= static_cast<int>(art.rows.size()))
        return before;
    if (tx < c.clip_left || tx > c.clip_right || ty < c.clip_top || ty > c.clip_bottom)
        return before;
    bool set = art.rows[gy][gx] == 'X';
    if (set && c.mode != TEXT_BACKGROUND)
        return colour;
    if (!set && c.mode != TEXT_FOREGROUND)
        return 0;
    return before;
}

class TextTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        set_text_color(15);
        set_text_mode(TEXT_FOREGROUND);
    }
    Font font = font_from(make_vfn(kGlyphs));
};

}  // namespace

TEST_F(TextTest, GlyphsAreClippedAndPaintedByMode)
{
    const TextCase cases[] = {
        {'a', 10, 10, 0, 0, 319, 199, TEXT_FOREGROUND},
        {'a', 10, 10, 0, 0, 319, 199, TEXT_BACKGROUND},
        {'a', 10, 10, 0, 0, 319, 199, TEXT_BOTH},
        {'c', 20, 20, 0, 0, 319, 199, TEXT_BOTH},
        {'d', 30, 30, 0, 0, 319, 199, TEXT_BOTH},       // two bytes per row
        {'e', 30, 30, 0, 0, 319, 199, TEXT_BOTH},
        {'f', 100, 50, 0, 0, 319, 199, TEXT_BOTH},      // the widest glyph
        {'d', -5, -2, 0, 0, 319, 199, TEXT_BOTH},       // partly left of and above the screen
        {'d', 50, 50, 53, 51, 319, 199, TEXT_BOTH},     // partly left of clip left and above clip top
        {'d', 50, 50, 0, 0, 55, 51, TEXT_BOTH},         // cut by clip right and clip bottom
        {'d', 50, 50, 54, 0, 54, 199, TEXT_BOTH},       // a single column
        {'f', 280, 198, 0, 0, 319, 199, TEXT_BOTH},     // over the lower-right corner of the screen
        {'h', 60, 60, 0, 0, 319, 61, TEXT_FOREGROUND},  // lower rows below clip bottom
        {'h', 60, 60, 0, 70, 319, 199, TEXT_BOTH},      // wholly above clip top
        {'h', 60, 60, 0, 0, 319, 59, TEXT_BOTH},        // wholly below clip bottom
        {'h', 60, 60, 63, 0, 319, 199, TEXT_BOTH},      // wholly left of clip left
        {'h', 60, 60, 0, 0, 59, 199, TEXT_BOTH},        // wholly right of clip right
        {'g', 60, 60, 0, 0, 319, 199, TEXT_BOTH},       // an empty glyph
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "'" << c.code << "' at " << c.x << "," << c.y << " mode " << c.mode);
        clear_target(77);
        set_clip(c.clip_left, c.clip_top, c.clip_right, c.clip_bottom);
        set_text_mode(c.mode);
        EXPECT_EQ(draw_char(c.code, c.x, c.y, &font), kGlyphs.at(c.code).width) << "the advance ignores the clip";
        for (int ty = 0; ty < 200; ++ty)
            for (int tx = 0; tx < 320; ++tx)
                ASSERT_EQ(at(tx, ty), expected_text(c, 15, tx, ty, 77)) << tx << "," << ty;
    }
}

TEST_F(TextTest, StringsAdvanceByGlyphWidthAndSkipCodesWithoutGlyphs)
{
    set_text_mode(TEXT_BOTH);
    EXPECT_EQ(draw_string(10, 5, &font, "aba"), 3);
    // 'a' at 10, 'b' at 16, 'a' again at 23.
    EXPECT_EQ(at(10, 5), 15);
    EXPECT_EQ(at(16, 5), 15);
    EXPECT_EQ(at(17, 5), 0);
    EXPECT_EQ(at(23, 5), 15);
    EXPECT_EQ(at(29, 5), 0) << "nothing right of the third glyph";

    std::vector<uint8_t> plain(screen().begin(), screen().end());
    clear_target(0);
    EXPECT_EQ(draw_string(10, 5, &font, "a\xC8" "b\x80" "a\xFF"), 6);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), screen().begin())) << "codes 128-255 draw nothing, advance 0";
    EXPECT_EQ(draw_char(200, 0, 0, &font), 0);

    // A glyph left of the clip still moves the next one on by its full width.
    clear_target(0);
    set_clip(12, 0, 319, 199);
    draw_string(10, 5, &font, "ab");
    EXPECT_EQ(at(11, 5), 0);
    EXPECT_EQ(at(12, 5), 15);
    EXPECT_EQ(at(16, 5), 15);
}

TEST_F(TextTest, NoFontMeansTheSystemFont)
{
    draw_string(0, 0, nullptr, "A");
    EXPECT_EQ(at(0, 0), 15);
    EXPECT_EQ(at(2, 0), 15);
    EXPECT_EQ(at(1, 1), 0);
    EXPECT_EQ(at(2, 1), 15);
    EXPECT_EQ(at(3, 0), 0);
}

TEST_F(TextTest, PrintTextFormatsThenDrawsUpTo251Characters)
{
    set_text_mode(TEXT_BOTH);
    print_text(4, 4, &font, "%c%03hi%s", 'a', static_cast<short>(7), "bd");
    std::vector<uint8_t> printed(screen().begin(), screen().end());
    clear_target(0);
    draw_string(4, 4, &font, "a007bd");
    EXPECT_TRUE(std::equal(printed.begin(), printed.end(), screen().begin()));

    std::string long_text(300, 'g');
    EXPECT_EQ(print_text(0, 0, &font, "%s", long_text.c_str()), 251);
}

TEST_F(TextTest, FlashTextCursorLeavesTheTargetAsItWas)
{
    for (int i = 0; i < 64000; ++i)
        screen()[i] = static_cast<uint8_t>(i * 13 + 1);
    const std::vector<uint8_t> before(screen().begin(), screen().end());
    set_color(200);
    for (auto [x, y] : {std::pair{40, 50}, std::pair{0, 0}, std::pair{311, 199}}) {
        set_text_cursor(static_cast<int16_t>(x), static_cast<int16_t>(y));
        flash_text_cursor();
        EXPECT_TRUE(std::equal(before.begin(), before.end(), screen().begin())) << x << "," << y;
    }
}

TEST_F(TextTest, LoadFontHoldsTheFileByteForByte)
{
    const std::vector<uint8_t> bytes = make_vfn(kGlyphs);
    write_file("fixture.vfn", bytes);
    write_file("empty.vfn", {});
    Font* loaded = load_font("fixture.vfn");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->bytes, bytes);
    free_font(loaded);
    EXPECT_EQ(load_font("empty.vfn"), nullptr);
    EXPECT_EQ(load_font("missing.vfn"), nullptr);
}

TEST(TextStartUp, MissingSystemFontIsFatal)
{
    auto directory = std::filesystem::temp_directory_path() / ("kestle_nofont_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    auto output = directory / "stdout.txt";
    static std::array<uint8_t, 64000> buffer{};
    EXPECT_EXIT(
        {
            std::filesystem::current_path(directory);
            if (!std::freopen(output.c_str(), "w", stdout))
                std::abort();
            init_graphics(buffer.data(), 320, 200, VIDEO_WINDOWED);
        },
        ::testing::ExitedWithCode(1), "");
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Error Loading Fonts");
    std::filesystem::remove_all(directory);
}

// Broken fonts: nothing may be read outside the font's bytes. A glyph whose header cannot be read draws
// nothing and advances 0; one whose bitmap runs past the end draws nothing and advances its width.
TEST_F(TextTest, CorruptFontsDrawNothingOutsideTheirBytes)
{
    const std::vector<uint8_t> good = make_vfn({{'a', {9, {"XXXXXXXXX", "XXXXXXXXX"}}}});
    const size_t table = 17;
    const size_t glyph = good.size() - 4 - 2 * 2;  // 'a' is the last glyph: header then two rows of 2 bytes

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int16_t advance;
    };
    auto with16 = [&](size_t at, int16_t value) {
        std::vector<uint8_t> bytes = good;
        put16(bytes, at, value);
        return bytes;
    };
    const Case cases[] = {
        {"shorter than the table offset", std::vector<uint8_t>(good.begin(), good.begin() + 16), 0},
        {"table offset past the end", with16(15, static_cast<int16_t>(good.size())), 0},
        {"table offset negative", with16(15, -4), 0},
        {"table entry past the end", with16(15, static_cast<int16_t>(good.size() - 2 * 'a' - 1)), 0},
        {"glyph offset past the end", with16(table + 2 * 'a', static_cast<int16_t>(good.size())), 0},
        {"glyph offset negative", with16(table + 2 * 'a', -100), 0},
        {"glyph header cut", with16(table + 2 * 'a', static_cast<int16_t>(good.size() - 3)), 0},
        {"bitmap cut", std::vector<uint8_t>(good.begin(), good.end() - 1), 9},
        {"height too large", with16(glyph + 2, 3), 9},
        {"width too large", with16(glyph, 64), 64},
    };
    set_text_mode(TEXT_BOTH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_target(77);
        Font broken{std::vector<uint8_t>(c.bytes)};
        EXPECT_EQ(draw_char('a', 5, 5, &broken), c.advance);
        for (uint8_t pixel : screen())
            ASSERT_EQ(pixel, 77);
        // Every code, in case another entry points somewhere odd.
        for (int code = 0; code < 256; ++code)
            draw_char(static_cast<uint8_t>(code), 5, 5, &broken);
    }

    Font intact{good};
    EXPECT_EQ(draw_char('a', 5, 5, &intact), 9);
    EXPECT_EQ(at(13, 6), 15);
}
