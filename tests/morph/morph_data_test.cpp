// The forged "kestle.001": twelve pictures in one palette of 128 colours, meshes that keep to the
// picture's border and never fold, warps that cover every pixel, and the blend table made by its rule.
#include "parts/morph_part.h"

#include "formats/gif.h"
#include "formats/library.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Checks the whole forged data set, member by member, against the rules the morph code depends on.
// The fixture moves into the forged data directory and opens the library before a test, so the two
// static loaders can ask for members by bare name. The tests then go through the pictures, the
// blend table and the meshes, and finally run grid, warps and blend together for every step of
// every entry in MORPH_TABLE, without a screen or a clock.
struct ForgedMorphLibrary : testing::Test {
    // Taken when the fixture is constructed, before SetUp() changes the directory, so TearDown()
    // can put the process back where it was.
    std::filesystem::path previous = std::filesystem::current_path();

    void SetUp() override
    {
        std::filesystem::current_path(forged_data_dir());
        open_library_file("kestle.001");
    }
    void TearDown() override
    {
        close_library_file();
        std::filesystem::current_path(previous);
    }

    static BlockPtr picture(int number, Palette& palette)
    {
        return BlockPtr(load_gif(("mor" + std::to_string(number) + ".gif").c_str(), palette));
    }
    // Files are numbered from 1 and the array from 0: mors1.dat lands in all[0].
    static std::array<MorphMesh, MORPH_MESH_FILES> meshes()
    {
        std::array<MorphMesh, MORPH_MESH_FILES> all{};
        for (int m = 1; m <= MORPH_MESH_FILES; ++m)
            load_mesh(("mors" + std::to_string(m) + ".dat").c_str(), all[static_cast<size_t>(m - 1)]);
        return all;
    }
};

TEST_F(ForgedMorphLibrary, PicturesShareOnePaletteAndUseOnlyItsFirst128Colours)
{
    Palette first{};
    BlockPtr mor1 = picture(1, first);
    EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 3), (std::vector<uint8_t>{0, 0, 0}))
        << "colour 0 is black: the screen's sides";
    for (int n = 1; n <= MORPH_PICTURES; ++n) {
        Palette palette{};
        BlockPtr p = picture(n, palette);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(p->width, MORPH_PICTURE_WIDTH) << n;
        EXPECT_EQ(p->height, MORPH_PICTURE_HEIGHT) << n;
        // A pixel of 128 or more would leave its blend level: the index is a * 128 + b, so a =
        // 128, b = 0 gives 16384, the first entry of the next level.
        EXPECT_LT(*std::max_element(p->pixels(), p->pixels() + MORPH_PICTURE_PIXELS), BLEND_COLOURS) << n;
        EXPECT_EQ(palette, first) << "mor" << n << ".gif";
    }
}

TEST_F(ForgedMorphLibrary, BlendTableIsTheNearestColourToEachMixAtEveryLevel)
{
    Palette palette{}, ignored{};
    BlockPtr mor1 = picture(1, palette);
    BlockPtr table(load_gif("light.lzw", ignored));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->width, 256);
    ASSERT_EQ(table->height, 1024);
    int wrong = 0;
    for (int level = 0; level < 16; ++level)
        for (int a = 0; a < 128; ++a)
            for (int b = 0; b < 128; ++b) {
                // Level 0 is pure a and level 15 pure b, and the division drops the fraction:
                // components 63 and 0 at level 5 give 63 * 10 / 15 = 42.
                int mix[3];
                for (int k = 0; k < 3; ++k)
                    mix[k] = (palette[a * 3 + k] * (15 - level) + palette[b * 3 + k] * level) / 15;
                int best = 0, best_distance = 1 << 30;
                for (int e = 0; e < 256; ++e) {
                    const int d = std::abs(palette[e * 3] - mix[0]) + std::abs(palette[e * 3 + 1] - mix[1]) +
                                  std::abs(palette[e * 3 + 2] - mix[2]);
                    // Strictly less, so that on a tie the lowest index wins; a table built with
                    // another tie rule would fail here.
                    if (d < best_distance) {
                        best_distance = d;
                        best = e;
                    }
                }
                // The table is read by level, then a, then b: level 1, a 2, b 3 is entry 16384 +
                // 256 + 3 = 16643. Each mismatch is counted, but just the first five are reported
                // one by one.
                if (table->pixels()[level * 16384 + a * 128 + b] != best && ++wrong <= 5) {
                    ADD_FAILURE() << "level " << level << " a " << a << " b " << b;
                }
            }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ForgedMorphLibrary, MeshesKeepTheirOuterRingOnTheBorderAndInsideThePicture)
{
    const auto all = meshes();
    for (int m = 0; m < MORPH_MESH_FILES; ++m)
        for (int r = 0; r < MESH_SIDE; ++r)
            for (int c = 0; c < MESH_SIDE; ++c) {
                const MeshPoint p = all[static_cast<size_t>(m)][mesh_point(r, c)];
                const std::string where = "mors" + std::to_string(m + 1) + " (" + std::to_string(r) + "," + std::to_string(c) + ")";
                EXPECT_TRUE(p.x >= 0 && p.x <= 255 && p.y >= 0 && p.y <= 199) << where;
                if (c == 0 || c == 5) {
                    EXPECT_EQ(p.x, c == 0 ? 0 : 255) << where;
                }
                if (r == 0 || r == 5) {
                    EXPECT_EQ(p.y, r == 0 ? 0 : 199) << where;
                }
            }
}

// Twice the signed area of the triangle; positive when a, b, c run clockwise on a screen whose y
// grows downwards. For (0,0), (51,39), (0,39) it is 51 * 39 - 39 * 0 = 1989. Grid coordinates are
// in 256ths of a pixel, up to 65280, so a product can pass 32 bits and needs int64_t.
int64_t orientation(const MeshPoint& a, const MeshPoint& b, const MeshPoint& c)
{
    return (int64_t{b.x} - a.x) * (int64_t{c.y} - a.y) - (int64_t{b.y} - a.y) * (int64_t{c.x} - a.x);
}

TEST_F(ForgedMorphLibrary, NoTriangleFoldsOverAtAnyStepOfAnyMorph)
{
    const auto all = meshes();
    for (int index = 0; index < MORPH_COUNT; ++index) {
        const MorphEntry& entry = MORPH_TABLE[static_cast<size_t>(index)];
        MorphGrid grid = begin_morph_grid(all[static_cast<size_t>(entry.source_mesh - 1)],
                                          all[static_cast<size_t>(entry.destination_mesh - 1)]);
        for (int step = 0; step < MORPH_STEPS; ++step) {
            for (int t = 0; t < MORPH_TRIANGLES; ++t) {
                const MorphTriangle& k = MORPH_TRIANGLE_CORNERS[static_cast<size_t>(t)];
                // Zero fails as well: a triangle squeezed to a line counts as folded.
                EXPECT_GT(orientation(grid.current[k[0]], grid.current[k[1]], grid.current[k[2]]), 0)
                    << "morph " << index << " step " << step << " triangle " << t;
            }
            // Stepping after the check means the first pass sees the source mesh itself and the
            // last one the grid after MORPH_STEPS - 1 steps.
            step_morph_grid(grid);
        }
    }
}

// Every redraw of every morph, with the warps and the output filled with a colour no picture and no
// table entry holds: none of it may be left.
TEST_F(ForgedMorphLibrary, EveryRedrawCoversAllPixelsOfBothWarpsAndTheOutput)
{
    Palette palette{}, ignored{};
    std::array<BlockPtr, MORPH_PICTURES> textures;
    for (int n = 1; n <= MORPH_PICTURES; ++n)
        textures[static_cast<size_t>(n - 1)].reset(texture_copy(picture(n, palette).get()));
    BlockPtr table_picture(load_gif("light.lzw", ignored));
    std::vector<uint8_t> table(table_picture->pixels(), table_picture->pixels() + BLEND_TABLE_SIZE);
    // The zero tail keeps the look-up inside the vector even when a warp still holds 255, since
    // two such pixels give an index beyond one level's 16384 entries.
    table.resize(BLEND_TABLE_REACH, 0);
    const auto all = meshes();
    BlockPtr warp_a(new_block(256, 200)), warp_b(new_block(256, 200)), output(new_block(256, 200));
    constexpr uint8_t STALE = 255;
    alloc_edge_tables(200);
    for (int index = 0; index < MORPH_COUNT; ++index) {
        const MorphEntry& entry = MORPH_TABLE[static_cast<size_t>(index)];
        MorphGrid grid = begin_morph_grid(all[static_cast<size_t>(entry.source_mesh - 1)],
                                          all[static_cast<size_t>(entry.destination_mesh - 1)]);
        for (int step = 0; step < MORPH_STEPS; ++step) {
            // Refilled before each redraw, or pixels left from the previous step would hide a gap.
            for (Block* b : {warp_a.get(), warp_b.get(), output.get()})
                std::fill_n(b->pixels(), MORPH_PICTURE_PIXELS, STALE);
            warp_grid(grid, textures[static_cast<size_t>(entry.picture_a - 1)].get(),
                      textures[static_cast<size_t>(entry.picture_b - 1)].get(), warp_a.get(), warp_b.get());
            blend_warps({warp_a->pixels(), MORPH_PICTURE_PIXELS}, {warp_b->pixels(), MORPH_PICTURE_PIXELS}, table.data(),
                        step, {output->pixels(), MORPH_PICTURE_PIXELS});
            for (const Block* b : {warp_a.get(), warp_b.get(), output.get()}) {
                EXPECT_EQ(std::count(b->pixels(), b->pixels() + MORPH_PICTURE_PIXELS, STALE), 0)
                    << "morph " << index << " step " << step;
            }
            step_morph_grid(grid);
        }
    }
    reset_draw_target();
    free_edge_tables();
}

}  // namespace
