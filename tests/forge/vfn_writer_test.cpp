// VFN fonts written by the forge's writer and read back by the toolkit.
#include "tests/support/formats_support.h"
#include "toolkit/graphics.h"
#include "toolkit/text.h"
#include "tools/writers/vfn_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Builds small fonts from ASCII art, passes them through write_vfn and checks the result in three
// ways: drawn by the toolkit from a scratch file, read byte by byte, and refused with an
// exception. Art becomes one byte per pixel, 1 for '#', and drawn_rows turns a drawn block back
// into the same kind of text, so input and output can be compared by eye.
VfnGlyph glyph_from_art(const std::vector<std::string>& rows)
{
    VfnGlyph glyph;
    glyph.height = static_cast<int>(rows.size());
    glyph.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    for (const std::string& row : rows)
        for (char c : row)
            glyph.pixels.push_back(c == '#' ? 1 : 0);
    return glyph;
}

std::string drawn_rows(const Block& block, int width, int height)
{
    std::string out;
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by the block's own width, so the part read may be narrower than the
        // block, as with 14 columns of a 16-wide one.
        for (int x = 0; x < width; ++x)
            out += block.pixels()[y * block.width + x] ? '#' : '.';
        out += '\n';
    }
    return out;
}

TEST(VfnWriter, TheToolkitDrawsWhatWasWritten)
{
    VfnFont font;
    font.description = "a description longer than fifteen bytes";
    font.glyphs['A'] = glyph_from_art({".##.", "#..#", "####", "#..#"});
    // Nine pixels wide: rows of two bytes, the ninth pixel in the second byte's top bit.
    font.glyphs['B'] = glyph_from_art({"#.......#", ".#.....#.", "..#...#..", "...#.#..."});
    ScratchDir dir;
    std::string path = dir.write("TEST.VFN", write_vfn(font));

    Font* loaded = load_font(path.c_str());
    ASSERT_NE(loaded, nullptr);
    BlockPtr block(new_block(16, 4));
    set_draw_target(block.get());
    set_text_color(9);
    EXPECT_EQ(draw_string(0, 0, loaded, "AB\x7F"), 3);
    reset_draw_target();
    // A fills columns 0 to 3 and B columns 4 to 12, which leaves column 13 to show that nothing
    // was drawn for code 127.
    EXPECT_EQ(drawn_rows(*block, 14, 4),
              ".##.#.......#.\n"
              "#..#.#.....#..\n"
              "####..#...#...\n"
              "#..#...#.#....\n")
        << "codes without a glyph (127) draw nothing and advance 0";
    free_font(loaded);
}

TEST(VfnWriter, LayoutHasTheTableAtByteSeventeenAndSharesIdenticalGlyphs)
{
    VfnFont font;
    font.description = "SYSTEM";
    font.glyphs['x'] = glyph_from_art({"#.#", ".#.", "#.#"});
    font.glyphs['y'] = glyph_from_art({"#.#", ".#.", "#.#"});
    std::vector<uint8_t> bytes = write_vfn(font);
    auto read16 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "SYSTEM");
    EXPECT_EQ(bytes[6], 0) << "the description is padded with zeros";
    ASSERT_EQ(read16(15), 17);
    // Table entries are two bytes each, low byte first: 'x' is 120, so its entry is at 17 + 240 =
    // 257, and that of 'y' at 259.
    EXPECT_EQ(read16(17 + 2 * 'x'), read16(17 + 2 * 'y'));
    EXPECT_EQ(read16(17 + 2 * 0), read16(17 + 2 * 127)) << "all empty glyphs share one header";
    EXPECT_EQ(bytes.size(), 17u + 256 + 4 + (4 + 3)) << "one empty glyph and one 3 x 3 glyph";
}

TEST(VfnWriter, RefusesWhatTheFormatCannotHold)
{
    VfnFont too_wide;
    too_wide.glyphs['w'].width = 65;
    too_wide.glyphs['w'].height = 1;
    // The pixel count agrees with 65 x 1, so the width is the only thing left to refuse.
    too_wide.glyphs['w'].pixels.assign(65, 1);
    EXPECT_THROW(write_vfn(too_wide), std::invalid_argument);

    VfnFont mismatched;
    mismatched.glyphs['m'] = glyph_from_art({"##", "##"});
    mismatched.glyphs['m'].pixels.pop_back();
    EXPECT_THROW(write_vfn(mismatched), std::invalid_argument);

    VfnFont too_big;  // 128 different 64 x 40 glyphs need more than 32 KB
    for (int code = 0; code < 128; ++code) {
        too_big.glyphs[code].width = 64;
        too_big.glyphs[code].height = 40;
        too_big.glyphs[code].pixels.assign(64 * 40, 0);
        // Identical glyphs are stored once, so each code sets a different pixel to keep all 128
        // apart. At 8 bytes a row, 40 rows take 320 bytes, and 128 glyphs take 40960.
        too_big.glyphs[code].pixels[code] = 1;
    }
    EXPECT_THROW(write_vfn(too_big), std::length_error);
}

}  // namespace
