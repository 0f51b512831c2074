/*
 * Makes GIF files in a scratch folder, loads them with load_gif and compares the block's pixels
 * and the caller's palette with what went in. The files come either from giflib or from a Picture
 * whose fields and LZW codes a test sets by hand before gif_fixture::build turns it into bytes.
 * The palette is an output of its own, passed by reference: it receives six-bit components and can
 * change even when no block comes back. Once a library is selected, the same call reads a member
 * of it.
 */
#include "formats/gif.h"
#include "formats/library.h"
#include "tests/formats/gif_fixture.h"
#include "tests/support/formats_support.h"
#include "tools/writers/library_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using gif_fixture::Picture;

std::vector<uint8_t> block_pixels(const Block* block)
{
    return {block->pixels(), block->pixels() + static_cast<size_t>(block->width) * static_cast<size_t>(block->height)};
}

Palette filled_palette(uint8_t value)
{
    Palette palette;
    palette.fill(value);
    return palette;
}

// Draws a new colour at each index that is a multiple of run and copies the previous pixel in
// between: with run 3, indices 0, 3 and 6 draw. Index 0 always draws, so pixels[i - 1] never
// reaches before the start. run is a divisor and must not be 0.
std::vector<uint8_t> random_pixels(size_t count, int colours, uint32_t seed, int run = 1)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(count);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = static_cast<uint8_t>(i % static_cast<size_t>(run) == 0 ? random() % static_cast<unsigned>(colours)
                                                                             : pixels[i - 1]);
    return pixels;
}

class GifTest : public ::testing::Test {
protected:
    // Overwrites the same picture.gif on each call. The BlockPtr takes over the raw pointer from
    // load_gif and tests false when it is null, by which time palette may already have changed.
    BlockPtr load(const std::vector<uint8_t>& file, Palette& palette)
    {
        std::string path = scratch.write("picture.gif", file);
        return BlockPtr(load_gif(path.c_str(), palette));
    }

    ScratchDir scratch;
};

TEST_F(GifTest, GiflibPicturesDecodeToTheirPixelsAndSixBitTable)
{
    struct Case {
        int width, height, colours, run;
        bool interlaced;
    };
    const Case cases[] = {
        {320, 200, 256, 1, false},   // noise: the table fills and the encoder clears it
        {320, 200, 256, 7, false},   // runs: long strings through the output stack
        {320, 200, 16, 3, true},
        {1024, 1024, 64, 11, false},
        {37, 29, 4, 2, true},
    };
    for (const Case& c : cases) {
        auto pixels = random_pixels(static_cast<size_t>(c.width * c.height), c.colours, 42, c.run);
        auto table = gif_fixture::colour_table(GifBitSize(c.colours));
        std::string path = scratch.file("giflib.gif");
        gif_fixture::write_with_giflib(path, c.width, c.height, pixels, table, c.interlaced);
        Palette palette = filled_palette(0);
        BlockPtr block(load_gif(path.c_str(), palette));
        ASSERT_TRUE(block) << c.width << "x" << c.height;
        EXPECT_EQ(block->width, c.width);
        EXPECT_EQ(block->height, c.height);
        EXPECT_EQ(block_pixels(block.get()), pixels) << c.width << "x" << c.height;
        // The file holds eight-bit components and the palette six-bit ones, so 255 must arrive as
        // 63. Only the part the table covers is compared, which for 16 colours is 48 of the 768
        // components.
        for (size_t i = 0; i < table.size(); ++i)
            ASSERT_EQ(palette[i], table[i] >> 2) << "component " << i;
    }
}

TEST_F(GifTest, SmallTableShiftsAllEntriesOfThePalette)
{
    Picture p;
    p.global_bits = 4;
    p.codes = gif_fixture::literal_codes(2, {0, 1, 2, 3, 3, 2, 1, 0});
    Palette palette = filled_palette(0xFF);
    BlockPtr block = load(gif_fixture::build(p), palette);
    ASSERT_TRUE(block);
    auto table = gif_fixture::colour_table(4);
    for (size_t i = 0; i < 48; ++i)
        EXPECT_EQ(palette[i], table[i] >> 2);
    // The 16-colour table ends at component 47, so these still held the caller's 0xFF when the
    // shift came, and 0xFF >> 2 is 0x3F. Shifting only the entries read would leave 0xFF.
    for (size_t i = 48; i < 768; ++i)
        ASSERT_EQ(palette[i], 0x3F) << "component " << i;
}

TEST_F(GifTest, InterlacedRowsLandInNaturalOrder)
{
    // Each stored row is one colour: the number of the row in the order the file stores them.
    for (int height : {1, 2, 3, 4, 5, 8, 9, 20}) {
        // Lists the real row numbers in the order of GIF's four interlace passes. Height 5 gives
        // row 0, then 4, then 2, then 1 and 3, so row 4 is stored second and must come back
        // holding 1. Below height 5 the second pass has no rows at all, and the loader has to step
        // over it.
        std::vector<int> stored_order;
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = start[pass]; row < height; row += step[pass])
                stored_order.push_back(row);
        std::vector<uint8_t> stream;
        for (size_t i = 0; i < stored_order.size(); ++i)
            stream.insert(stream.end(), 3, static_cast<uint8_t>(i));
        Picture p{.width = 3, .height = height, .global_bits = 5, .interlaced = true, .minimum_size = 5};
        p.codes = gif_fixture::literal_codes(5, stream);
        Palette palette{};
        BlockPtr block = load(gif_fixture::build(p), palette);
        ASSERT_TRUE(block) << "height " << height;
        for (size_t i = 0; i < stored_order.size(); ++i)
            EXPECT_EQ(block->pixels()[stored_order[i] * 3], i) << "height " << height << ", stored row " << i;
    }
}

TEST_F(GifTest, LocalTableReplacesTheGlobalOne)
{
    Picture p{.global_bits = 2, .local_bits = 3};
    p.codes = gif_fixture::literal_codes(2, {0, 1, 2, 3, 0, 1, 2, 3});
    Palette palette{};
    ASSERT_TRUE(load(gif_fixture::build(p), palette));
    auto local = gif_fixture::colour_table(3, 7);
    for (size_t i = 0; i < local.size(); ++i)
        EXPECT_EQ(palette[i], local[i] >> 2);
}

TEST_F(GifTest, ExtensionsBeforeTheImageArePassedOver)
{
    const std::vector<uint8_t> control{'!', 0xF9, 4, 1, 10, 0, 0, 0};
    const std::vector<uint8_t> comment{'!', 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0};
    std::vector<uint8_t> application{'!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                                     3, 1, 0, 0, 0};
    std::vector<uint8_t> plain_text{'!', 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0, 4, 't', 'e', 'x', 't', 0};
    // The data bytes equal the file trailer ';', so a loader that searched for markers instead of
    // counting sub-block lengths would take them for the end of the file.
    const std::vector<uint8_t> unknown{'!', 0x42, 2, ';', ';', 0};
    const std::vector<uint8_t> padding{0, 0};
    std::vector<std::vector<uint8_t>> sequences = {
        control, comment, application, plain_text, unknown, padding,
    };
    std::vector<uint8_t> all;
    for (auto& s : sequences)
        all.insert(all.end(), s.begin(), s.end());
    // Appended after the loop above, because push_back can reallocate sequences and invalidate the
    // iterators that loop uses. In this case the loader must resume its search for a block after
    // each extension.
    sequences.push_back(all);
    for (const auto& before : sequences) {
        Picture p{.before_image = before};
        p.codes = gif_fixture::literal_codes(2, {3, 2, 1, 0, 0, 1, 2, 3});
        Palette palette{};
        BlockPtr block = load(gif_fixture::build(p), palette);
        ASSERT_TRUE(block) << "extension label " << int(before[1]);
        EXPECT_EQ(block_pixels(block.get()), (std::vector<uint8_t>{3, 2, 1, 0, 0, 1, 2, 3}));
    }
}

TEST_F(GifTest, FullCodeTableKeepsTwelveBitCodesUntilAClear)
{
    // After a clear, literal j + 1 adds entry 258 + j, so 3839 literals fill the table up to entry 4095
    // (literal 3837 followed by literal 3838); further codes stay 12 bits wide: more literals, the last
    // entry, and after a clear 9-bit codes again.
    const int width = 4010;
    std::vector<uint8_t> literals;
    for (int i = 0; i < 4000; ++i)
        literals.push_back(static_cast<uint8_t>(i * 7));
    std::vector<int> codes{256};
    codes.insert(codes.end(), literals.begin(), literals.end());
    codes.push_back(17);
    codes.push_back(4095);
    codes.push_back(256);
    codes.push_back(99);
    codes.push_back(257);
    Picture p{.width = width, .height = 1, .global_bits = 8, .minimum_size = 8, .codes = codes};
    Palette palette{};
    BlockPtr block = load(gif_fixture::build(p), palette);
    ASSERT_TRUE(block);
    std::vector<uint8_t> expected = literals;
    expected.push_back(17);
    expected.push_back(literals[3837]);
    expected.push_back(literals[3838]);
    expected.push_back(99);
    // The 4000 literals, 17, the two bytes of entry 4095 and 99 make 4004 pixels. The end code
    // comes before the last 6 of the 4010, which must read as zero.
    expected.resize(width, 0);
    EXPECT_EQ(block_pixels(block.get()), expected);
}

// Codes 6 and 7 each name an entry that does not exist yet when the code is read, so the decoder
// has to build it from the previous string. Code 1 gives one pixel, 6 gives two and 7 gives three,
// which together fill the width of 6.
TEST_F(GifTest, RepeatedStringCodeExpandsThePreviousStringPlusItsFirstByte)
{
    // clear, 1, 6 (= next free: "1 1"), 7 (= next free: "1 1 1"), end
    Picture p{.width = 6, .height = 1, .codes = {4, 1, 6, 7, 5}};
    Palette palette{};
    BlockPtr block = load(gif_fixture::build(p), palette);
    ASSERT_TRUE(block);
    EXPECT_EQ(block_pixels(block.get()), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1}));
}

// Five pixels fill row 0 and one pixel of row 1, so a partly decoded row is kept too. The 7 pixels
// that were never reached must be zero.
TEST_F(GifTest, EndCodeBeforeTheLastRowKeepsTheRowsDecodedSoFar)
{
    Picture p{.width = 4, .height = 3};
    p.codes = gif_fixture::literal_codes(2, {1, 2, 3, 1, 2});
    Palette palette{};
    BlockPtr block = load(gif_fixture::build(p), palette);
    ASSERT_TRUE(block);
    EXPECT_EQ(block_pixels(block.get()), (std::vector<uint8_t>{1, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(GifTest, DataBeyondThePictureIsDropped)
{
    struct Case {
        int width, height;
        bool interlaced;
    };
    for (Case c : {Case{2, 2, false}, Case{2, 2, true}, Case{0, 3, false}, Case{3, 0, true}}) {
        Picture p{.width = c.width, .height = c.height, .interlaced = c.interlaced};
        p.codes = gif_fixture::literal_codes(2, std::vector<uint8_t>(50, 3));
        Palette palette{};
        BlockPtr block = load(gif_fixture::build(p), palette);
        ASSERT_TRUE(block) << c.width << "x" << c.height;
        EXPECT_EQ(block_pixels(block.get()), std::vector<uint8_t>(static_cast<size_t>(c.width * c.height), 3));
    }
}

TEST_F(GifTest, MalformedFilesGiveNoBlock)
{
    auto valid = [] {
        Picture p;
        p.codes = gif_fixture::literal_codes(2, {0, 1, 2, 3, 0, 1, 2, 3});
        return p;
    };
    // Applies one change to a fresh copy of the valid picture, so changes from different cases
    // never add up.
    auto with = [&](auto change) {
        Picture p = valid();
        change(p);
        return gif_fixture::build(p);
    };
    auto cut = [](std::vector<uint8_t> file, size_t size) {
        file.resize(size);
        return file;
    };
    const std::vector<uint8_t> good = gif_fixture::build(valid());
    const size_t image_at = 13 + 12;  // header, screen, 4-entry table
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> not_gif = good;
    not_gif[0] = 'J';
    std::vector<uint8_t> trailer_first = cut(good, image_at);
    trailer_first.push_back(';');
    std::vector<uint8_t> stray = good;
    stray[image_at] = 'x';
    // The cuts leave 12 of the 13 leading bytes, 7 of the 12 global table bytes, 5 of the 10
    // descriptor bytes and 20 of the 24 local table bytes. Minimum code sizes 1 and 9 come with
    // matching clear and end codes, 2 and 3 or 512 and 513, so the size itself is what gets
    // refused. After 4, 1 the next free entry is 6, so 7 names nothing, while 6 straight after a
    // clear has no previous string to extend.
    const Case cases[] = {
        {"empty file", {}},
        {"short header", cut(good, 12)},
        {"not GIF", not_gif},
        {"global table cut short", cut(good, 20)},
        {"trailer before any image", trailer_first},
        {"stray byte before the image", stray},
        {"end of data before any image", cut(good, image_at)},
        {"descriptor cut short", cut(good, image_at + 5)},
        {"local table cut short", cut(with([](Picture& p) { p.local_bits = 3; }), image_at + 10 + 20)},
        {"no minimum code size", cut(good, image_at + 10)},
        {"minimum code size 1", with([](Picture& p) { p.minimum_size = 1, p.codes = {2, 1, 3}; })},
        {"minimum code size 9", with([](Picture& p) { p.minimum_size = 9, p.codes = {512, 1, 513}; })},
        {"no end code before the terminator", with([](Picture& p) { p.codes.pop_back(); })},
        {"data ends inside a sub-block",
         with([](Picture& p) { p.image_data = std::vector<uint8_t>{10, 0x84, 0x1D}; })},
        {"data ends without sub-blocks", with([](Picture& p) { p.image_data = std::vector<uint8_t>{}; })},
        {"code beyond the next free code", with([](Picture& p) { p.codes = {4, 1, 7, 5}; })},
        {"first code after clear is the next free code", with([](Picture& p) { p.codes = {4, 1, 4, 6, 5}; })},
        {"first code of the stream is the next free code", with([](Picture& p) { p.codes = {6, 5}; })},
        {"width past 16-bit signed", with([](Picture& p) { p.width = 40000, p.height = 1; })},
    };
    for (const Case& c : cases) {
        Palette palette{};
        EXPECT_FALSE(load(c.file, palette)) << c.what;
    }
    Palette palette{};
    EXPECT_EQ(load_gif(scratch.file("missing.gif").c_str(), palette), nullptr);
}

// The table is read and shifted before the image data is decoded, so a caller that gets no block
// still finds its old palette replaced. Code 7 is the failure here, as the next free entry is 6.
TEST_F(GifTest, PaletteStaysConvertedWhenTheImageDataFails)
{
    Picture p;
    p.codes = {4, 1, 7, 5};
    Palette palette{};
    EXPECT_FALSE(load(gif_fixture::build(p), palette));
    auto table = gif_fixture::colour_table(2);
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(palette[i], table[i] >> 2);
}

TEST_F(GifTest, ReadsMembersOfTheSelectedLibrary)
{
    Picture p;
    p.codes = gif_fixture::literal_codes(2, {0, 1, 2, 3, 3, 2, 1, 0});
    std::vector<LibraryMemberData> members{{"green.lzw", gif_fixture::build(p)}};
    std::string path = scratch.write("kestle.000", build_library(members));
    open_library_file(path.c_str());
    Palette palette{};
    BlockPtr block(load_gif("GREEN.LZW", palette));
    // Closed before the assertion because the selection is shared by the whole process and this
    // fixture has no TearDown. A failing ASSERT_TRUE returns at once and would leave later tests
    // looking for their files inside the library.
    close_library_file();
    ASSERT_TRUE(block);
    EXPECT_EQ(block_pixels(block.get()), (std::vector<uint8_t>{0, 1, 2, 3, 3, 2, 1, 0}));
}

}  // namespace
