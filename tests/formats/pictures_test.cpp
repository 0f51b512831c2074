/*
 * Feeds the raw, palette, PCX and CEL loaders with files built in memory and compares what comes
 * back byte by byte. The builders below make predictable pixels and palettes, the writers encode
 * them, and the fixture puts the result in a scratch folder, either as a plain file or as a member
 * of a library. Which library is selected is state outside the test objects, so a test calls
 * select() before it loads members, and the fixture closes the library at the end. Errors that end
 * the process are checked last, in child processes.
 */
#include "formats/library.h"
#include "formats/pictures.h"
#include "formats/tables.h"
#include "tests/support/formats_support.h"
#include "tools/writers/cel_writer.h"
#include "tools/writers/library_writer.h"
#include "tools/writers/pcx_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The block must not be null, so tests assert the loaded pointer first. Rows are taken to follow
// one another without padding.
std::vector<uint8_t> block_pixels(const Block* block)
{
    // Both factors are widened before multiplying, so the product is not computed in a narrower
    // type.
    return {block->pixels(), block->pixels() + static_cast<size_t>(block->width) * static_cast<size_t>(block->height)};
}

// A value depends on its index alone, so a shorter pattern is the start of a longer one with the
// same multiplier. Values wrap at 256: with 37, index 30 gives 6 * 37 = 222 and index 35 gives
// 259, stored as 3.
std::vector<uint8_t> pattern(size_t count, int multiplier)
{
    std::vector<uint8_t> pixels(count);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = static_cast<uint8_t>((i / 5) * static_cast<size_t>(multiplier));  // runs of five
    return pixels;
}

// Components wrap at 256: with step 5, component 51 is 255 and component 52 is 260, stored as 4.
// Step 0 gives a black palette.
std::array<uint8_t, 768> ramp_palette(int step)
{
    std::array<uint8_t, 768> palette;
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint8_t>(i * static_cast<size_t>(step));
    return palette;
}

// Closing the library after each test keeps a later one from finding its names in a library whose
// scratch folder is gone. The path stays in a member because open_library_file() gets a bare
// pointer to its text and the death test needs it for the expected messages.
class TablesTest : public ::testing::Test {
protected:
    void TearDown() override { close_library_file(); }

    // The file name is the same each time, so a second call in one test replaces the first
    // library. The password goes into the file only; opening passes none, which is how the death
    // test provokes a password error.
    void select(const std::vector<LibraryMemberData>& members, std::string_view password = BLANK_LIBRARY_PASSWORD)
    {
        library_path = scratch.write("kestle.002", build_library(members, 9, password));
        open_library_file(library_path.c_str());
    }

    ScratchDir scratch;
    std::string library_path;
};

TEST_F(TablesTest, RawMemberGivesExactlyTheRequestedSize)
{
    select({{"shade.dat", pattern(20000, 1)}, {"short.dat", bytes_of("abc")}});
    // The member has 20000 bytes, so this takes the first 16640 of them.
    auto shade = load_raw_member("shade.dat", 16640);
    ASSERT_TRUE(shade);
    EXPECT_EQ(*shade, pattern(16640, 1));
    // Three bytes are present and six requested: the rest is filled with zeros and the load still
    // succeeds.
    auto short_one = load_raw_member("short.dat", 6);
    ASSERT_TRUE(short_one);
    EXPECT_EQ(*short_one, (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 0}));
    close_library_file();
    // shade.dat existed only as a member, never as a file on disk, so with the library closed
    // there is nothing to load.
    EXPECT_FALSE(load_raw_member(scratch.file("shade.dat").c_str(), 16640));
}

TEST_F(TablesTest, SavedRawFileReadsBack)
{
    std::string path = scratch.file("shade.dat");
    save_raw_file(path.c_str(), pattern(16640, 3));
    EXPECT_EQ(read_whole_file(path), pattern(16640, 3));
    // The second write is shorter on purpose: if the old file were not truncated, its remaining
    // bytes would follow these seven.
    save_raw_file(path.c_str(), bytes_of("shorter"));
    EXPECT_EQ(read_whole_file(path), bytes_of("shorter"));
    save_raw_file(scratch.file("no/such/folder/shade.dat").c_str(), bytes_of("x"));  // nothing happens
}

TEST_F(TablesTest, WholeMemberNeedsASelectedLibrary)
{
    std::string plain = scratch.write("plain.cmp", bytes_of("plain"));
    // The file exists on disk, yet without a selected library the whole-member load gives nothing.
    EXPECT_FALSE(load_member(plain.c_str()));
    select({{"a.cmp", pattern(1000, 2)}, {"b.cmp", {}}});
    // The member was stored in lower case, so this also checks that names match regardless of
    // case.
    auto a = load_member("A.CMP");
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, pattern(1000, 2));
    // An empty member is found and has no bytes, which callers can tell apart from no member at
    // all.
    auto b = load_member("b.cmp");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->empty());
}

TEST_F(TablesTest, PaletteFileClampsToSixBitsAndFillsMissingComponents)
{
    // The values run from 0 to 69, so 64 to 69 exercise the clamp: component 69 is stored as 69
    // and must load as 63.
    std::vector<uint8_t> data(768);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i % 70);
    struct Case {
        std::vector<uint8_t> file;
        size_t present;
    };
    // A full file, one that stops after 100 components, and one of 255s. The last sets `present`
    // to 0 because 255 clamps to 63, the same value that fills missing components, so one formula
    // covers the three.
    for (const Case& c : {Case{data, 768}, Case{std::vector<uint8_t>(data.begin(), data.begin() + 100), 100},
                          Case{std::vector<uint8_t>(768, 255), 0}}) {
        std::string path = scratch.write("grey.pal", c.file);
        Palette palette{};
        load_palette_file(path.c_str(), palette);
        for (size_t i = 0; i < 768; ++i) {
            uint8_t expected = i < c.present ? std::min<uint8_t>(data[i], 63) : 63;
            ASSERT_EQ(palette[i], expected) << "component " << i << " of a file of " << c.file.size();
        }
    }
}

TEST_F(TablesTest, PcxPicturesReadBackWithSixBitPalette)
{
    struct Case {
        int width, height;
    };
    // In the 33-pixel rows the runs of five do not end with the row (33 is six runs and three
    // pixels), so equal pixels continue across a line end.
    for (Case c : {Case{320, 200}, Case{1, 1}, Case{200, 3}, Case{33, 7}}) {
        auto pixels = pattern(static_cast<size_t>(c.width * c.height), 37);  // includes bytes >= 0xC0
        auto palette8 = ramp_palette(5);
        std::string path = scratch.write("texture.pcx", encode_pcx(c.width, c.height, pixels, palette8));
        Palette palette{};
        // load_pcx returns a bare pointer; BlockPtr takes it over and frees it at the end of each
        // round.
        BlockPtr block(load_pcx(path.c_str(), palette));
        ASSERT_TRUE(block);
        EXPECT_EQ(block->width, c.width);
        EXPECT_EQ(block->height, c.height);
        EXPECT_EQ(block_pixels(block.get()), pixels);
        for (size_t i = 0; i < 768; ++i)
            ASSERT_EQ(palette[i], palette8[i] >> 2);
    }
}

// Builds the 128-byte header by hand, so that a test can get a single field wrong. The corners are
// inclusive, giving a width of xmax - xmin + 1, and are stored low byte first: 40000 (0x9C40)
// becomes 0x40, 0x9C. Other bytes stay 0.
std::vector<uint8_t> pcx_header(int xmin, int ymin, int xmax, int ymax, int bits = 8, int manufacturer = 10)
{
    std::vector<uint8_t> header(128, 0);
    header[0] = static_cast<uint8_t>(manufacturer);
    header[3] = static_cast<uint8_t>(bits);
    int fields[] = {xmin, ymin, xmax, ymax};
    for (int i = 0; i < 4; ++i) {
        header[4 + 2 * i] = static_cast<uint8_t>(fields[i]);
        header[5 + 2 * i] = static_cast<uint8_t>(fields[i] >> 8);
    }
    return header;
}

TEST_F(TablesTest, PcxRunsEndAtTheLineAndShortDataLeavesZeros)
{
    // A 4 x 3 picture at (10, 20): a run of 63 in line one is cut after four pixels, and line two starts
    // with the next encoded byte; the data ends in line three.
    std::vector<uint8_t> file = pcx_header(10, 20, 13, 22);
    // A byte with its top two bits set is a run whose length is in the low six: 0xFF, 7 is 63
    // sevens and 0xC2, 9 is two nines. The 5 is the only pixel of line three.
    for (uint8_t byte : {0xFF, 7, 1, 2, 0xC2, 9, 5})
        file.push_back(byte);
    std::string path = scratch.write("cut.pcx", file);
    Palette palette;
    // A value the loader would not leave by chance, so the check at the end can tell an untouched
    // palette from a cleared one.
    palette.fill(44);
    BlockPtr block(load_pcx(path.c_str(), palette));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->width, 4);
    EXPECT_EQ(block->height, 3);
    EXPECT_EQ(block_pixels(block.get()), (std::vector<uint8_t>{7, 7, 7, 7, 1, 2, 9, 9, 5, 0, 0, 0}));
    EXPECT_EQ(palette[0], 44);  // no palette in the file: the caller's stays
}

TEST_F(TablesTest, PcxOtherThanEightBitRunLengthGivesNone)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // The corners describe a valid 4 x 4 picture, so the missing 28 bytes of header are the only
    // reason to refuse it.
    std::vector<uint8_t> short_header = pcx_header(0, 0, 3, 3);
    short_header.resize(100);
    const Case cases[] = {
        {"4 bits per pixel", pcx_header(0, 0, 319, 199, 4)},
        {"manufacturer 11", pcx_header(0, 0, 319, 199, 8, 11)},
        {"short header", short_header},
        {"xmax left of xmin", pcx_header(10, 0, 5, 0)},
        {"wider than a block", pcx_header(0, 0, 40000, 0)},
    };
    for (const Case& c : cases) {
        std::string path = scratch.write("bad.pcx", c.file);
        Palette palette{};
        EXPECT_EQ(load_pcx(path.c_str(), palette), nullptr) << c.what;
    }
    Palette palette{};
    // A missing picture gives null, while a missing palette file ends the process (see the death
    // test).
    EXPECT_EQ(load_pcx(scratch.file("missing.pcx").c_str(), palette), nullptr);
}

TEST_F(TablesTest, CelPicturesReadBackWithTheirPaletteAsStored)
{
    auto pixels = pattern(64 * 50, 3);
    auto palette6 = ramp_palette(1);
    // Keeps the components in six bits, since they must come back unshifted, unlike those of a
    // PCX: component 100 stays 36.
    for (uint8_t& component : palette6)
        component &= 63;
    std::string path = scratch.write("lands2.cel", encode_cel(64, 50, pixels, palette6));
    Palette palette{};
    BlockPtr block(load_cel(path.c_str(), palette));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->width, 64);
    EXPECT_EQ(block->height, 50);
    EXPECT_EQ(block_pixels(block.get()), pixels);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), palette6.begin()));
}

TEST_F(TablesTest, CelEdgeCases)
{
    auto palette6 = ramp_palette(0);
    auto valid = encode_cel(4, 2, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}, palette6);

    std::vector<uint8_t> cut = valid;
    // The pixels are the last thing in the file, so cutting five bytes leaves 1, 2, 3 and the rest
    // of the block reads as zeros.
    cut.resize(cut.size() - 5);  // three of eight pixels present
    Palette palette{};
    BlockPtr block(load_cel(scratch.write("cut.cel", cut).c_str(), palette));
    ASSERT_TRUE(block);
    EXPECT_EQ(block_pixels(block.get()), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0}));

    // Bytes 0 and 1 are the magic and byte 3 is the high byte of the width. The one-byte file ends
    // inside the magic.
    std::vector<uint8_t> other_magic = valid;
    other_magic[1] = 0x92;
    std::vector<uint8_t> huge = valid;
    huge[3] = 0x90;  // width 0x9004
    for (const auto& file : {other_magic, huge, std::vector<uint8_t>{0x19}})
        EXPECT_EQ(load_cel(scratch.write("bad.cel", file).c_str(), palette), nullptr);
    EXPECT_EQ(load_cel(scratch.file("missing.cel").c_str(), palette), nullptr);
}

TEST_F(TablesTest, PicturesComeFromTheSelectedLibrary)
{
    auto palette8 = ramp_palette(1);
    auto pixels = pattern(16, 9);
    // Only the pixels are compared here, so it does not matter that this palette has components
    // above 63 in the CEL file.
    select({{"texture.pcx", encode_pcx(4, 4, pixels, palette8)}, {"lands2.cel", encode_cel(4, 4, pixels, palette8)}});
    Palette palette{};
    BlockPtr pcx(load_pcx("texture.pcx", palette));
    BlockPtr cel(load_cel("LANDS2.CEL", palette));
    ASSERT_TRUE(pcx);
    ASSERT_TRUE(cel);
    EXPECT_EQ(block_pixels(pcx.get()), pixels);
    EXPECT_EQ(block_pixels(cel.get()), pixels);
}

using TablesDeathTest = TablesTest;

TEST_F(TablesDeathTest, FatalPathsPrintTheirMessageAndExitWithOne)
{
    Palette palette{};
    std::string missing_palette = scratch.file("greypal.pal");
    // EXPECT_EXIT runs the statement in a child process, so the exit leaves this one and its
    // selected library intact. watch_fatal_exit() comes first in the comma expression because it
    // has to be in place before the load fails. The anchors make the pattern cover the whole
    // output.
    EXPECT_EXIT((watch_fatal_exit(), load_palette_file(missing_palette.c_str(), palette)),
                ::testing::ExitedWithCode(1), "^" + literal("\nCould not find palette file.\n[video 3]") + "$");

    select({{"greypal.pal", std::vector<uint8_t>(768, 1)}});
    // Removed after it was opened: the expected message means that a load opens the library by its
    // path again.
    std::filesystem::remove(library_path);
    EXPECT_EXIT((watch_fatal_exit(), load_palette_file("greypal.pal", palette)), ::testing::ExitedWithCode(1),
                "^" + literal("\nCannot find library file: " + library_path + "\n[video 3]") + "$");
    EXPECT_EXIT((watch_fatal_exit(), load_member("greypal.pal")), ::testing::ExitedWithCode(1),
                "^" + literal("\nCannot find library file: " + library_path + "\n[video 0]") + "$");

    // The content is neither a PCX nor a CEL picture, which does not matter: the password error
    // must come before any decoding.
    select({{"m", std::vector<uint8_t>(768, 1)}}, "KEY");
    struct Case {
        const char* what;
        std::function<void()> load;
        // The number expected in the output's [video N]: 3 for palettes and pictures, 0 for plain
        // members.
        int video;
    };
    const Case cases[] = {
        {"palette file", [&] { load_palette_file("m", palette); }, 3},
        {"pcx", [&] { load_pcx("m", palette); }, 3},
        {"cel", [&] { load_cel("m", palette); }, 3},
        {"raw member", [] { load_raw_member("m", 10); }, 0},
        {"member", [] { load_member("m"); }, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT((watch_fatal_exit(), c.load()), ::testing::ExitedWithCode(1),
                    "^Incorrect password\\[video " + std::to_string(c.video) + "\\]$")
            << c.what;
    }
}

}  // namespace
