/*
 * Checks where the shade table comes from: a library member if a library is open, else the plain
 * file in the current directory, else a fresh build that is also written to disk.
 * read_shade_table_file covers the first two sources and returns an empty vector when neither
 * holds a whole table; read_or_build_shade_table adds the build. The tests share one scratch
 * folder and one global library selection, so the fixture resets both around each test.
 */
#include "planet_fixture.h"

#include "engine3d/tables.h"
#include "tools/writers/library_writer.h"

#include <fstream>

using namespace planet_test;

namespace {

class ShadeTableFileTest : public PlanetTest {
protected:
    void SetUp() override
    {
        PlanetTest::SetUp();
        std::filesystem::remove(SHADE_TABLE_FILE);
        // Components stay within 0 to 63: entry 0 is (0, 0, 63) and entry 255 is (63, 31, 0).
        for (int i = 0; i < 256; ++i)
            set_rgb(i, static_cast<uint8_t>(i / 4), static_cast<uint8_t>(i / 8), static_cast<uint8_t>(63 - i / 4),
                    palette);
    }
    void TearDown() override
    {
        close_library_file();
        std::filesystem::remove(SHADE_TABLE_FILE);
        PlanetTest::TearDown();
    }

    Palette palette{};
};

// A file that can't be opened gives an empty vector, so a table that was never written fails the
// comparison.
std::vector<uint8_t> bytes_of(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_F(ShadeTableFileTest, AFirstRunBuildsAndWritesTheTableTheNextRunReadsIt)
{
    const std::vector<uint8_t> built = read_or_build_shade_table(palette);
    ASSERT_EQ(built.size(), static_cast<size_t>(SHADE_TABLE_BYTES));
    std::vector<uint8_t> expected(SHADE_TABLE_BYTES);
    fill_shade_rows(SHADE_LEVELS, palette, expected);
    EXPECT_EQ(built, expected);
    EXPECT_EQ(bytes_of(SHADE_TABLE_FILE), built);

    // The next run finds the file and does not build again: a changed byte shows that it was read.
    std::vector<uint8_t> changed = built;
    // Flipping all eight bits guarantees a difference from the built table, so a rebuild could not
    // pass for a read.
    changed[1000] ^= 0xFF;
    scratch().write(SHADE_TABLE_FILE, changed);
    EXPECT_EQ(read_or_build_shade_table(palette), changed);
}

TEST_F(ShadeTableFileTest, TheLibrarysMemberComesFirstAndAMissingMemberFallsBackToThePlainFile)
{
    // The fill value names the source: 7 is the member, 9 the plain file.
    const std::vector<uint8_t> member(SHADE_TABLE_BYTES, 7);
    const std::vector<uint8_t> plain(SHADE_TABLE_BYTES, 9);
    scratch().write(SHADE_TABLE_FILE, plain);
    scratch().write("with.lib", build_library(std::vector<LibraryMemberData>{{"SHADE.DAT", member}}));
    scratch().write("without.lib", build_library(std::vector<LibraryMemberData>{{"OTHER.DAT", member}}));

    open_library_file("with.lib");
    EXPECT_EQ(read_shade_table_file(), member);
    open_library_file("without.lib");
    EXPECT_EQ(read_shade_table_file(), plain);
    // The library without the member is still open here, so both sources are now missing.
    std::filesystem::remove(SHADE_TABLE_FILE);
    EXPECT_TRUE(read_shade_table_file().empty());
}

TEST_F(ShadeTableFileTest, AFileOrMemberShorterThanAWholeTableCountsAsMissing)
{
    std::vector<uint8_t> expected(SHADE_TABLE_BYTES);
    fill_shade_rows(SHADE_LEVELS, palette, expected);
    const std::vector<uint8_t> whole(SHADE_TABLE_BYTES, 9);
    for (size_t length : {size_t{0}, size_t{1}, size_t{8000}, size_t{SHADE_TABLE_BYTES - 1}}) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> cut(length, 7);
        // A plain file cut short: built again, written whole and used.
        scratch().write(SHADE_TABLE_FILE, cut);
        // This must come before the build, which replaces the short file with a whole one.
        EXPECT_TRUE(read_shade_table_file().empty());
        EXPECT_EQ(read_or_build_shade_table(palette), expected);
        EXPECT_EQ(bytes_of(SHADE_TABLE_FILE), expected) << "the whole table replaces the short file";
        // A member cut short: the whole plain file beside the program instead.
        scratch().write(SHADE_TABLE_FILE, whole);
        scratch().write("short.lib", build_library(std::vector<LibraryMemberData>{{"SHADE.DAT", cut}}));
        open_library_file("short.lib");
        EXPECT_EQ(read_shade_table_file(), whole);
        // The next pass starts with the plain file alone and writes short.lib again.
        close_library_file();
    }
    // A longer file gives its first 16,640 bytes.
    std::vector<uint8_t> longer(SHADE_TABLE_BYTES + 10, 5);
    scratch().write(SHADE_TABLE_FILE, longer);
    EXPECT_EQ(read_shade_table_file(), std::vector<uint8_t>(SHADE_TABLE_BYTES, 5));
}
