// The morph grid and the drawing of one redraw, on small fixtures: the triangle split, the fixed-point
// steps, the blend look-up and the texture copies the fillers read.
#include "parts/morph_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Checks the morph arithmetic piece by piece on hand-made input, with no data files.
// regular_mesh() supplies an evenly spaced grid, 51 apart across and 39 apart down, from which
// tests build a source and a destination for begin_morph_grid(). From there the checks follow one
// redraw: corner numbers of the triangles, fixed-point steps, the table index of a pixel pair, the
// padded texture copy, and at last a warp through all of them but the blend.
MorphMesh regular_mesh()
{
    MorphMesh mesh{};
    for (int r = 0; r < MESH_SIDE; ++r)
        for (int c = 0; c < MESH_SIDE; ++c)
            mesh[mesh_point(r, c)] = {c * 51, r * 39};
    return mesh;
}

TEST(MorphGrid, CellsAlternateTheirDiagonalLikeAChequerboard)
{
    struct Case {
        int row, column;
        MorphTriangle first, second;
    };
    const Case cases[] = {
        {0, 0, {0, 7, 6}, {0, 1, 7}},      // both even: split from (r, c) to (r + 1, c + 1)
        {0, 1, {1, 2, 7}, {2, 8, 7}},      // mixed: split from (r, c + 1) to (r + 1, c)
        {1, 0, {6, 7, 12}, {7, 13, 12}},
        {1, 1, {7, 14, 13}, {7, 8, 14}},   // both odd
        {4, 4, {28, 35, 34}, {28, 29, 35}},
    };
    for (const Case& c : cases) {
        // Five cells to a row and two triangles to a cell: cell (4,4) starts at triangle 2 * 24 =
        // 48. Its corners are numbered row * 6 + column, so (4,4) is 28 and (5,5) is 35.
        const int t = 2 * (5 * c.row + c.column);
        EXPECT_EQ(MORPH_TRIANGLE_CORNERS[t], c.first) << "cell " << c.row << "," << c.column;
        EXPECT_EQ(MORPH_TRIANGLE_CORNERS[t + 1], c.second) << "cell " << c.row << "," << c.column;
    }
}

TEST(MorphGrid, StepsCarryTheSourceTowardTheDestinationAndStopOneStepShort)
{
    MorphMesh source = regular_mesh(), destination = regular_mesh();
    destination[7] = {source[7].x + 32, source[7].y - 17};
    MorphGrid grid = begin_morph_grid(source, destination);
    // Coordinates are held in 256ths of a pixel: 51 becomes 13056, and a move of 32 pixels over 16
    // steps is 512 a step.
    EXPECT_EQ(grid.current[7].x, source[7].x * 256);
    EXPECT_EQ(grid.delta[7].x, 32 * 256 / 16);
    EXPECT_EQ(grid.delta[7].y, -17 * 256 / 16);
    EXPECT_EQ(grid.delta[0].x, 0);
    for (int step = 0; step < MORPH_STEPS - 1; ++step)
        step_morph_grid(grid);
    EXPECT_EQ(grid_pixel(grid.current[7].x), source[7].x + 30);  // 15/16 of 32
    EXPECT_EQ(grid_pixel(grid.current[7].y), source[7].y - 16);  // -15.9375 shifts down to -16
    // Texture coordinates: picture A's from the source, picture B's from the destination.
    EXPECT_EQ(grid.texels_a[0].u[1], source[7].x);
    // Triangle 0 has the corners 0, 7, 6, so its slot 1 is the moved point 7.
    EXPECT_EQ(grid.texels_b[0].u[1], destination[7].x);
    EXPECT_EQ(grid.texels_b[0].v[1], destination[7].y);
}

TEST(MorphGrid, WildMeshesWrapInsteadOfOverflowing)
{
    MorphMesh source{}, destination{};
    // Both the difference of these values and their product with 256 lie outside 32 bits, and 100
    // steps run far past the 16 of a morph.
    source[0] = {INT32_MAX, INT32_MIN};
    destination[0] = {INT32_MIN, INT32_MAX};
    MorphGrid grid = begin_morph_grid(source, destination);
    for (int step = 0; step < 100; ++step)
        step_morph_grid(grid);
    SUCCEED();  // the sanitizer run shows the arithmetic stays defined
}

TEST(MorphBlend, IndexIsAx128PlusBBelow128AndStaysInsideTheReachAbove)
{
    struct Case {
        uint8_t a, b;
        uint32_t index;
    };
    // From 128 up the low byte wraps without a carry: 129 and 200 give 64 * 256 + (128 + 200 -
    // 256) = 16456, not 129 * 128 + 200 = 16712.
    const Case cases[] = {{0, 0, 0}, {1, 2, 130}, {127, 127, 16383}, {128, 0, 16384}, {129, 200, 64 * 256 + 72}, {255, 127, 32767}, {255, 255, 32639}};
    for (const Case& c : cases) {
        EXPECT_EQ(blend_index(c.a, c.b), c.index) << int(c.a) << "," << int(c.b);
    }
    // At the last level the largest index is 15 * 16384 + 32767 = 278527, and the table's reach
    // must lie above it.
    EXPECT_LT((BLEND_LEVELS - 1) * BLEND_LEVEL_SIZE + blend_index(255, 127), static_cast<uint32_t>(BLEND_TABLE_REACH));
}

TEST(MorphBlend, EachPixelTakesTheTableEntryOfItsPairAtTheLevel)
{
    std::vector<uint8_t> table(BLEND_TABLE_REACH, 0);
    // The pairs (5, 9) and (9, 5) get different values so that swapping a and b would show.
    table[3 * BLEND_LEVEL_SIZE + 5 * 128 + 9] = 42;
    table[3 * BLEND_LEVEL_SIZE + 9 * 128 + 5] = 24;
    table[3 * BLEND_LEVEL_SIZE + 15 * 128 + 15] = 15;
    const std::vector<uint8_t> a = {5, 9, 15}, b = {9, 5, 15};
    std::vector<uint8_t> out(3, 0xEE);
    blend_warps(a, b, table.data(), 3, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{42, 24, 15}));
}

TEST(MorphTexture, CopiesHaveRoomFor256RowsThatRepeatThePicturesLastRow)
{
    BlockPtr picture(new_block(256, 200));
    // Each row holds its own number, so a pixel tells which row it was copied from.
    for (int y = 0; y < 200; ++y)
        std::fill_n(picture->pixels() + y * 256, 256, static_cast<uint8_t>(y));
    BlockPtr texture(texture_copy(picture.get()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 256);
    EXPECT_EQ(texture->height, 200);
    EXPECT_EQ(texture->pixels()[10 * 256 + 7], 10);
    EXPECT_EQ(texture->pixels()[199 * 256], 199);
    EXPECT_EQ(texture->pixels()[255 * 256 + 255], 199);
    EXPECT_EQ(texture_copy(nullptr), nullptr);

    BlockPtr narrow(new_block(3, 2));  // a picture of another size keeps to its own rows and columns
    std::fill_n(narrow->pixels(), 6, uint8_t{9});
    BlockPtr narrow_texture(texture_copy(narrow.get()));
    EXPECT_EQ(narrow_texture->pixels()[2], 9);
    EXPECT_EQ(narrow_texture->pixels()[3], 0);
    EXPECT_EQ(narrow_texture->pixels()[255 * 256 + 1], 9);
}

TEST(MorphWarp, AGridOnItsOwnTextureCoordinatesCoversEveryPixelOfBothWarps)
{
    alloc_edge_tables(MORPH_PICTURE_HEIGHT);
    BlockPtr picture(new_block(256, 200));
    // Values stay within 0 to 126, so a 255 in a warp can come from the fill alone.
    for (int i = 0; i < MORPH_PICTURE_PIXELS; ++i)
        picture->pixels()[i] = static_cast<uint8_t>(i % 127);
    BlockPtr texture(texture_copy(picture.get()));
    BlockPtr warp_a(new_block(256, 200)), warp_b(new_block(256, 200));
    std::fill_n(warp_a->pixels(), MORPH_PICTURE_PIXELS, uint8_t{255});
    std::fill_n(warp_b->pixels(), MORPH_PICTURE_PIXELS, uint8_t{255});
    MorphMesh mesh = regular_mesh();
    for (int r = 0; r < MESH_SIDE; ++r)
        mesh[mesh_point(r, 5)].x = 255;
    // regular_mesh() ends at row 5 * 39 = 195; without this, rows beyond it would stay uncovered.
    for (int c = 0; c < MESH_SIDE; ++c)
        mesh[mesh_point(5, c)].y = 199;
    warp_grid(begin_morph_grid(mesh, mesh), texture.get(), texture.get(), warp_a.get(), warp_b.get());
    EXPECT_EQ(std::count(warp_a->pixels(), warp_a->pixels() + MORPH_PICTURE_PIXELS, 255), 0);
    EXPECT_EQ(std::count(warp_b->pixels(), warp_b->pixels() + MORPH_PICTURE_PIXELS, 255), 0);
    reset_draw_target();
    free_edge_tables();
}

}  // namespace
