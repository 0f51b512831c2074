/*
 * Checks the sprite and map loaders against files assembled word by word in memory, with contents
 * that can be computed from their position. Each fixture writes such a file to a scratch folder,
 * loads it into its own tables and frees the result in TearDown. Sprites land as owned blocks in a
 * caller's table; a map returns its tiles to the caller, while its sizes and tile size stay with a
 * numbered slot that lookups use. Lookups therefore need a loaded map and a tile size set for the
 * same slot. Fatal errors run in child processes.
 */
#include "formats/library.h"
#include "tests/support/formats_support.h"
#include "toolkit/map.h"
#include "toolkit/sprites.h"
#include "tools/writers/library_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Low byte first; only the low 16 bits survive, so 0x230D becomes 0x0D, 0x23.
void put_u16(std::vector<uint8_t>& out, int value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Size and colour are written only when the flag is 1, so {0} is enough for a record without an
// image.
struct SpriteRecord {
    int flag = 1;
    int width = 0;
    int height = 0;
    uint8_t colour = 0;
};

// A sprite file whose palette entry i is (i mod 64) everywhere and whose sprite pixels are one colour.
std::vector<uint8_t> sprite_file(int version, int highest, const std::vector<SpriteRecord>& records)
{
    // The order is version, 13 signature bytes, 768 palette bytes, highest sprite number, records.
    // `highest` is not derived from the records, so a test can announce more or fewer sprites than
    // follow.
    std::vector<uint8_t> out;
    put_u16(out, version);
    out.insert(out.end(), SPRITE_SIGNATURE, SPRITE_SIGNATURE + 13);
    for (int i = 0; i < 768; ++i)
        out.push_back(static_cast<uint8_t>(i / 3 % 64));
    put_u16(out, highest);
    for (const SpriteRecord& r : records) {
        put_u16(out, r.flag);
        // With another flag the record ends after its two bytes.
        if (r.flag != 1)
            continue;
        put_u16(out, r.width);
        put_u16(out, r.height);
        out.insert(out.end(), static_cast<size_t>(r.width * r.height), r.colour);
    }
    return out;
}

// The table owns the blocks in it, including those a test puts there itself. TearDown frees the
// whole table again after tests that already did so, which works because freeing empties the
// entries.
class SpritesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        free_sprites(table, 0, static_cast<int>(table.size()) - 1);
        close_library_file();
    }

    int load(const std::vector<uint8_t>& file, int first, int last)
    {
        std::string path = scratch.write("test.spr", file);
        return load_sprites(palette, path.c_str(), table, first, last);
    }

    // The colour of each numbered sprite, or -1 for none.
    std::vector<int> colours(int count) const
    {
        // One pixel is enough to recognise a sprite, since each is of one colour. The results are
        // int so that -1 cannot be mistaken for a colour.
        std::vector<int> result;
        for (int i = 0; i < count; ++i)
            result.push_back(table[static_cast<size_t>(i)] ? table[static_cast<size_t>(i)]->pixels()[0] : -1);
        return result;
    }

    ScratchDir scratch;
    Palette palette{};
    std::array<Block*, 256> table{};
};

TEST_F(SpritesTest, NumberingStartsAtOneUpToVersionThreeAndAtZeroAfter)
{
    struct Case {
        int version;
        std::vector<int> expected;
    };
    const std::vector<SpriteRecord> records{{1, 2, 3, 10}, {1, 1, 1, 11}, {1, 4, 4, 12}, {1, 1, 2, 13}};
    for (const Case& c : {Case{2, {-1, 10, 11, 12}}, Case{3, {-1, 10, 11, 12}}, Case{5, {10, 11, 12, 13}}}) {
        // The header says 3 is the highest number: counting from 1 that makes three records,
        // counting from 0 four.
        std::vector<SpriteRecord> used(records.begin(), records.begin() + (c.version <= 3 ? 3 : 4));
        ASSERT_EQ(load(sprite_file(c.version, 3, used), 0, 255), 0);
        EXPECT_EQ(colours(5), (std::vector<int>{c.expected[0], c.expected[1], c.expected[2], c.expected[3], -1}))
            << "version " << c.version;
        // Empties the table, so that a sprite of this version cannot pass for one the next load
        // failed to store.
        free_sprites(table, 0, 255);
    }
    // Four records but numbers 1 to 3 only, so the last record is left unread. The first, 2 wide
    // and 3 high, gets number 1, which also shows that width comes before height.
    ASSERT_EQ(load(sprite_file(2, 3, records), 0, 255), 0);
    EXPECT_EQ(table[1]->width, 2);
    EXPECT_EQ(table[1]->height, 3);
    for (size_t i = 0; i < 768; ++i)
        ASSERT_EQ(palette[i], i / 3 % 64);
}

TEST_F(SpritesTest, KeepsOnlyTheRequestedNumbersButReadsEveryRecord)
{
    std::vector<SpriteRecord> records;
    // The colour equals the sprite's number, so a record stored under the wrong number shows at
    // once.
    for (int n = 0; n <= 200; ++n)
        records.push_back({1, 3, 2, static_cast<uint8_t>(n)});
    // Placed just past the requested 0..127: it must still be there after the load. The table owns
    // it, and TearDown frees it.
    Block* sentinel = new_block(1, 1);
    table[128] = sentinel;
    ASSERT_EQ(load(sprite_file(4, 200, records), 0, 127), 0);
    for (int n = 0; n < 128; ++n)
        ASSERT_EQ(colours(128)[static_cast<size_t>(n)], n);
    EXPECT_EQ(table[128], sentinel);
    EXPECT_EQ(table[129], nullptr);
    // Only 0..127 fit a table of 128 entries: nothing is written past it.
    std::array<Block*, 128> small{};
    std::string path = scratch.write("many.spr", sprite_file(4, 200, records));
    // Here `last` is 255 and the file goes up to 200, yet the table ends at 127, so 100 to 127 are
    // kept and the others dropped.
    ASSERT_EQ(load_sprites(palette, path.c_str(), small, 100, 255), 0);
    EXPECT_EQ(small[99], nullptr);
    EXPECT_EQ(small[127]->pixels()[0], 127);
    // TearDown knows only the fixture's table, so this local one has to be freed here.
    free_sprites(small, 0, 127);
}

TEST_F(SpritesTest, RecordWithoutImageIsTwoBytesAndLeavesItsEntryNone)
{
    // Flags 0 and 2 both mean no image. If either record took more than two bytes, the last one
    // would be read out of step and entry 3 would not be 9.
    ASSERT_EQ(load(sprite_file(5, 3, {{1, 1, 1, 7}, {0}, {2}, {1, 2, 2, 9}}), 0, 255), 0);
    EXPECT_EQ(colours(4), (std::vector<int>{7, -1, -1, 9}));
}

TEST_F(SpritesTest, FileThatIsNotASpriteFileLeavesTableAndPaletteAlone)
{
    Block* kept = new_block(2, 2);
    table[1] = kept;
    palette.fill(5);
    std::vector<uint8_t> file = sprite_file(5, 1, {{1, 1, 1, 7}, {1, 1, 1, 8}});
    // The signature starts at offset 2, after the version, so this changes its second character.
    file[3] = 's';
    EXPECT_EQ(load(file, 0, 255), 0);
    EXPECT_EQ(table[1], kept);
    EXPECT_EQ(palette[100], 5);
    // One byte is not even a whole version number; like a wrong signature it returns 0, while a
    // missing file returns -1.
    EXPECT_EQ(load(std::vector<uint8_t>{4}, 0, 255), 0);
    EXPECT_EQ(load_sprites(palette, scratch.file("missing.spr").c_str(), table, 0, 255), -1);
}

TEST_F(SpritesTest, RecordsRunningPastTheDataStopThere)
{
    // The header announces sprites up to 300, beyond both the two records and the table's 256
    // entries.
    std::vector<uint8_t> file = sprite_file(5, 300, {{1, 2, 2, 4}, {1, 100, 100, 6}});
    file.resize(file.size() - 9990);  // the second sprite has 10 of its 10000 pixels
    ASSERT_EQ(load(file, 0, 255), 0);
    // The sprite that was cut short is kept, with zeros after its ten pixels; nothing is stored
    // for numbers past the data.
    EXPECT_EQ(colours(3), (std::vector<int>{4, 6, -1}));
    EXPECT_EQ(table[1]->pixels()[9], 6);
    EXPECT_EQ(table[1]->pixels()[10], 0);
}

TEST_F(SpritesTest, FreeingSkipsEmptyEntries)
{
    ASSERT_EQ(load(sprite_file(5, 3, {{1, 1, 1, 7}, {0}, {1, 1, 1, 8}, {0}}), 0, 255), 0);
    // The range includes its last number. Entries 1 and 3 are empty, and the full ones must be
    // reset to null as well as freed.
    free_sprites(table, 0, 3);
    EXPECT_EQ(colours(4), (std::vector<int>{-1, -1, -1, -1}));
}

// A VMP map whose tile at (column, row) is row * 100 + column.
std::vector<uint8_t> map_file(int magic, int width, int height, int objects, size_t cut_tiles = 0)
{
    // The order is magic, width, height, tiles row by row, 512 tile types, object count, 7 bytes
    // per object. `cut_tiles` counts bytes, not tiles, so 1 leaves half of the last tile.
    std::vector<uint8_t> out;
    put_u16(out, magic);
    put_u16(out, width);
    put_u16(out, height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            put_u16(out, row * 100 + column);
    out.resize(out.size() - cut_tiles);
    // A cut file ends inside its tiles; adding the later sections would supply the missing bytes
    // again.
    if (cut_tiles)
        return out;
    for (int i = 0; i < 512; ++i)
        out.push_back(static_cast<uint8_t>(i));
    put_u16(out, objects);
    // Counts down from 200 across records and wraps below 0: byte 201 of the objects is 255.
    for (int i = 0; i < objects * 7; ++i)
        out.push_back(static_cast<uint8_t>(200 - i));
    return out;
}

// `tiles` must hold the map that is still to be freed, or null, because TearDown frees whatever is
// there. The object buffer of 70 bytes has room for ten records.
class MapTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        free_map(tiles);
        close_library_file();
    }

    uint16_t* load(int slot, const std::vector<uint8_t>& file)
    {
        std::string path = scratch.write("road.vmp", file);
        return load_map(slot, path.c_str(), tile_types, objects);
    }

    ScratchDir scratch;
    std::array<uint8_t, 512> tile_types{};
    std::array<uint8_t, 70> objects{};
    uint16_t* tiles = nullptr;
};

TEST_F(MapTest, TileLookupTruncatesTowardZero)
{
    tiles = load(0, map_file(MAP_MAGIC, 32, 10, 0));
    ASSERT_TRUE(tiles);
    // With 32-pixel tiles the 32 x 10 map covers x up to 1023 and y up to 319.
    set_map_tile_size(0, 32, 32);
    struct Case {
        int16_t x, y;
        int32_t tile;
    };
    // Division drops the fraction toward zero: (40, 70) is column 1, row 2, so tile 201.
    // Coordinates from -31 to -1 therefore still count as column or row 0, and -32 is the first
    // outside. 1024 / 32 = 32 is one column too far.
    const Case cases[] = {
        {40, 70, 201},    {0, 0, 0},       {1023, 319, 931}, {1024, 0, -1}, {0, 320, -1},
        {-31, 0, 0},      {-1, 40, 100},   {5, -31, 0},      {-32, 0, -1},  {0, -32, -1},
        {INT16_MIN, 0, -1}, {INT16_MAX, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get_map_tile(0, c.x, c.y), c.tile) << "at " << c.x << ", " << c.y;
    // Tiles lie row by row, so column 1 of row 2 is at 2 * width + 1 = 65.
    EXPECT_EQ(tiles[2 * 32 + 1], 201);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(tile_types[static_cast<size_t>(i)], static_cast<uint8_t>(i));
}

TEST_F(MapTest, ObjectRecordsAreCopiedAsFarAsTheBufferHolds)
{
    // Marks the buffer so that bytes the load did not write can be recognised. Four objects fill
    // 28 bytes, 0 to 27, and byte 28 must keep the mark.
    objects.fill(0xEE);
    tiles = load(3, map_file(MAP_MAGIC, 2, 2, 4));
    ASSERT_TRUE(tiles);
    EXPECT_EQ(objects[0], 200);
    EXPECT_EQ(objects[27], 200 - 27);
    EXPECT_EQ(objects[28], 0xEE);
    // The pointer is about to be replaced, and it is the test's only hold on these tiles.
    free_map(tiles);

    std::array<uint8_t, 10> small{};
    // Thirty objects are 210 bytes for a buffer of 10, so copying stops inside the second record;
    // byte 9 is 200 - 9 = 191.
    std::string path = scratch.write("many.vmp", map_file(MAP_MAGIC, 2, 2, 30));
    tiles = load_map(3, path.c_str(), tile_types, small);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(small[9], 191);

    free_map(tiles);
    tiles = load(4, map_file(MAP_MAGIC, 3, 1, 0));
    ASSERT_TRUE(tiles);
    set_map_tile_size(4, 8, 8);
    // 17 / 8 = 2, the last of the three columns.
    EXPECT_EQ(get_map_tile(4, 17, 0), 2);
}

TEST_F(MapTest, LookupWithoutTileSizeOrAfterFreeingFindsNothing)
{
    tiles = load(7, map_file(MAP_MAGIC, 4, 4, 0));
    ASSERT_TRUE(tiles);
    // Slot 7 is used by no other test here, so no tile size has been set for it and the lookup
    // answers -1.
    EXPECT_EQ(get_map_tile(7, 0, 0), -1);
    set_map_tile_size(7, 16, 16);
    EXPECT_EQ(get_map_tile(7, 20, 20), 101);
    free_map(tiles);
    // Otherwise TearDown would free the same tiles a second time.
    tiles = nullptr;
    EXPECT_EQ(get_map_tile(7, 20, 20), -1);
    EXPECT_EQ(load_map(7, scratch.file("missing.vmp").c_str(), tile_types, objects), nullptr);
    // The file is valid; the slot number, one past the last, is what gets refused.
    EXPECT_EQ(load(MAP_SLOTS, map_file(MAP_MAGIC, 4, 4, 0)), nullptr);
}

TEST_F(MapTest, BytesOfAnotherFormatOrCutShortGiveTheirFaultWithoutEndingTheProcess)
{
    struct Case {
        std::vector<uint8_t> bytes;
        MapFault fault;
        uint16_t magic;
    };
    // A 20 x 20 map has 800 bytes of tiles, of which one is missing; the 2 x 2 map loses its 8
    // bytes, so no tile is left at all.
    const Case cases[] = {
        {map_file(MAP_MAGIC, 3, 1, 0), MapFault::none, MAP_MAGIC},
        {map_file(0x230D, 2, 2, 0), MapFault::other_format, 0x230D},
        {map_file(0xFFFF, 2, 2, 0), MapFault::other_format, 0xFFFF},
        {{0x0F}, MapFault::other_format, 0x000F},  // the magic's second byte missing reads as 0
        {map_file(MAP_MAGIC, 20, 20, 0, 1), MapFault::short_tiles, MAP_MAGIC},
        {map_file(MAP_MAGIC, 2, 2, 0, 8), MapFault::short_tiles, MAP_MAGIC},
    };
    for (const Case& c : cases) {
        // Unlike load_map, decode_map takes the bytes directly and reports a fault to its caller,
        // so these cases need no child process.
        const MapRead read = decode_map(3, c.bytes, tile_types, objects);
        EXPECT_EQ(read.fault, c.fault) << c.magic;
        EXPECT_EQ(read.magic, c.magic);
        EXPECT_EQ(read.tiles != nullptr, c.fault == MapFault::none) << c.magic;
        // Also called with null after a fault.
        free_map(read.tiles);
    }
}

TEST_F(MapTest, MapCutShortLeavesNoEarlierTilesUnderItsSizes)
{
    tiles = decode_map(5, map_file(MAP_MAGIC, 2, 2, 0), tile_types, objects).tiles;
    ASSERT_TRUE(tiles);
    // With tiles of one pixel, coordinates are the same as columns and rows: (1, 1) is tile 101.
    set_map_tile_size(5, 1, 1);
    EXPECT_EQ(get_map_tile(5, 1, 1), 101);
    // Had the slot taken the new 200 x 200 sizes but kept the old four tiles, (150, 150) would
    // read index 150 * 200 + 150 = 30150. The slot must find nothing, even at (1, 1), which the
    // old map had. The old tiles still belong to the test and are freed in TearDown.
    EXPECT_EQ(decode_map(5, map_file(MAP_MAGIC, 200, 200, 0, 1), tile_types, objects).fault, MapFault::short_tiles);
    EXPECT_EQ(get_map_tile(5, 1, 1), -1);
    EXPECT_EQ(get_map_tile(5, 150, 150), -1);
}

using MapDeathTest = MapTest;

TEST_F(MapDeathTest, OtherFormatsAndShortTilesAreFatal)
{
    const std::string earlier = "This is an earlier VKT map file (not 5.0). Please use the Tilewright to\n"
                                "convert it to 5.0 format.\n";
    struct Case {
        std::vector<uint8_t> file;
        std::string message;
    };
    // The message gives the magic in decimal, 0x230D being 8973. Only 0x230C, 0x230D and 0x230E
    // add the text about an earlier format; others stop after the number.
    const Case cases[] = {
        {map_file(0x230D, 2, 2, 0), "Invalid map header: 8973\n" + earlier},
        {map_file(0x230C, 2, 2, 0), "Invalid map header: 8972\n" + earlier},
        {map_file(0x230E, 2, 2, 0), "Invalid map header: 8974\n" + earlier},
        {map_file(0x1234, 2, 2, 0), "Invalid map header: 4660\n"},
        {map_file(0xFFFF, 2, 2, 0), "Invalid map header: 65535\n"},
        {map_file(MAP_MAGIC, 20, 20, 0, 1), "Read Failed (MAP).\n"},
    };
    for (const Case& c : cases) {
        std::string path = scratch.write("bad.vmp", c.file);
        EXPECT_EXIT((watch_fatal_exit(), load_map(0, path.c_str(), tile_types, objects)),
                    ::testing::ExitedWithCode(1), "^" + literal(c.message + "[video 3]") + "$");
    }
}

TEST_F(MapDeathTest, WrongPasswordIsFatalAfterTextMode)
{
    // Both members are well formed, so the password, which opening the library does not supply, is
    // the only reason for either load to fail.
    std::string path = scratch.write("kestle.003", build_library(std::vector<LibraryMemberData>{
                                                                    {"road.vmp", map_file(MAP_MAGIC, 2, 2, 0)},
                                                                    {"road.spr", sprite_file(5, 0, {{0}})}},
                                                                1, "PASS"));
    open_library_file(path.c_str());
    EXPECT_EXIT((watch_fatal_exit(), load_map(0, "road.vmp", tile_types, objects)), ::testing::ExitedWithCode(1),
                "^Incorrect password\\[video 3\\]$");
    Palette palette;
    std::array<Block*, 4> table{};
    EXPECT_EXIT((watch_fatal_exit(), load_sprites(palette, "road.spr", table, 0, 3)), ::testing::ExitedWithCode(1),
                "^Incorrect password\\[video 3\\]$");
}

}  // namespace
