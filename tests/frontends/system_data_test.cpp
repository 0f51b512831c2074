// What the forge makes for the programs themselves: the system font, the product picture and the icon.
#include "tests/support/child_process.h"
#include "tests/support/formats_support.h"
#include "toolkit/graphics.h"
#include "toolkit/text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the files the forge generates: the metrics and ink of the font's glyphs, the size and
// palette indices of two bitmaps, and that repeated runs give identical bytes. The helpers build
// paths under the forged data folder and load bitmaps into owning pointers, so the tests look at
// palette indices rather than colours. The first three tests read what has already been forged,
// while the last runs the generators twice into separate scratch folders and compares both results
// with that same data.
std::filesystem::path forged(const std::string& name) { return forged_data_dir() / name; }

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

SurfacePtr load_bitmap(const std::filesystem::path& path) { return SurfacePtr(SDL_LoadBMP(path.c_str())); }

// Needs a surface of one byte per pixel. Rows lie pitch bytes apart, which can be more than the
// width because SDL may pad them.
uint8_t index_at(const SDL_Surface& s, int x, int y) { return static_cast<const uint8_t*>(s.pixels)[y * s.pitch + x]; }

TEST(SystemFont, PrintableCodesAreProportionalGlyphsEightToTenPixelsHigh)
{
    Font* font = load_font(forged("SYSTEM.VFN").c_str());
    ASSERT_NE(font, nullptr);
    const auto& b = font->bytes;
    // Words are signed and stored low byte first. at() throws beyond the end, so a bad offset
    // fails the test instead of reading stray memory.
    auto read16 = [&](size_t at) { return static_cast<int16_t>(b.at(at) | b.at(at + 1) << 8); };
    // The word at byte 15 locates a table of 128 two-byte glyph offsets; the entry for code 65 is
    // at table + 130.
    int table = read16(15);
    std::set<int> widths;
    for (int code = 0; code < 128; ++code) {
        int glyph = read16(table + 2 * code);
        int width = read16(glyph), height = read16(glyph + 2);
        // Four bytes of width and height come before the rows, which take whole bytes: a glyph 9
        // wide and 8 high needs 4 + 8 * 2 = 20 bytes.
        ASSERT_LE(glyph + 4 + height * ((width + 7) / 8), static_cast<int>(b.size())) << "code " << code;
        if (code < 32 || code > 126) {
            EXPECT_EQ(width, 0) << "code " << code;
            continue;
        }
        EXPECT_GE(height, 8) << "code " << code;
        EXPECT_LE(height, 10) << "code " << code;
        EXPECT_GT(width, 0) << "code " << code;
        widths.insert(width);
    }
    EXPECT_GE(widths.size(), 5u) << "a proportional font has many widths";

    // Every printable glyph but the space leaves ink, and nothing spills out of its advance.
    BlockPtr block(new_block(20, 12));
    for (int code = 33; code <= 126; ++code) {
        set_draw_target(block.get());
        clear_target(0);
        set_text_color(1);
        int advance = draw_char(static_cast<uint8_t>(code), 0, 0, font);
        reset_draw_target();
        // With an advance of 7, a set pixel in column 6 counts as ink and one in column 7 as
        // outside.
        int ink = 0, outside = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                if (block->pixels()[y * 20 + x])
                    (x < advance ? ink : outside) += 1;
        EXPECT_GT(ink, 0) << "code " << code;
        EXPECT_EQ(outside, 0) << "code " << code;
    }
    free_font(font);
}

TEST(ProductPicture, IsA485By360PictureInManyColours)
{
    SurfacePtr picture = load_bitmap(forged("resources/product.bmp"));
    ASSERT_TRUE(picture) << SDL_GetError();
    EXPECT_EQ(picture->w, 485);
    EXPECT_EQ(picture->h, 360);
    ASSERT_EQ(picture->format->BitsPerPixel, 8);
    std::set<uint8_t> used;
    for (int y = 0; y < picture->h; ++y)
        for (int x = 0; x < picture->w; ++x)
            used.insert(index_at(*picture, x, y));
    EXPECT_GE(used.size(), 200u) << "painted art, not a flat placeholder";
}

TEST(WindowIcon, IsEntryZeroAroundItsRoundEmblem)
{
    SurfacePtr icon = load_bitmap(forged("resources/icon.bmp"));
    ASSERT_TRUE(icon) << SDL_GetError();
    ASSERT_EQ(icon->w, 32);
    ASSERT_EQ(icon->h, 32);
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_EQ(index_at(*icon, x, y), 0) << "corner " << x << "," << y << " is transparent";
    EXPECT_NE(index_at(*icon, 16, 16), 0);
    EXPECT_NE(index_at(*icon, 16, 2), 0);
}

TEST(SystemGenerators, WriteTheSameBytesOnEveryRun)
{
    ScratchDir first, second;
    for (const ScratchDir* dir : {&first, &second}) {
        std::string command = (programs_dir() / "kestle-forge").string() + " " + dir->path().string() +
                              " system-font system-resources >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    for (const char* name : {"SYSTEM.VFN", "resources/product.bmp", "resources/icon.bmp"}) {
        std::vector<uint8_t> a = read_whole_file(first.file(name)), b = read_whole_file(second.file(name));
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, b) << name;
        EXPECT_EQ(a, read_whole_file(forged(name).string())) << name << " as the build's forge wrote it";
    }
}

}  // namespace
