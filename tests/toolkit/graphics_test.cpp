/*
 * Tests the toolkit's drawing on a 320 x 200 screen of one byte per pixel, and on blocks used as
 * targets. Block copies are compared with a slow model that works out each target pixel on its
 * own, while lines, bars and spans are compared as sets of painted points. The target, its clip
 * and the colour are state that lasts between calls. Looped cases therefore clear the target, set
 * the clip and only then draw, so that nothing carries over from the case before.
 */
#include "toolkit_fixture.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

using namespace toolkit_test;

namespace {

// All four edges are inclusive, so {0, 0, 319, 199} is the whole screen. With right below left or
// bottom below top it holds no pixel.
struct Clip {
    int16_t left, top, right, bottom;
};

// What a clipped copy of block onto the current target at (x, y) must leave in the target pixel (tx, ty),
// given what was there before.
uint8_t expected_put(const Block& block, int x, int y, int tx, int ty, const Clip& clip, bool transparent,
                     uint8_t before)
{
    bool inside_clip = tx >= clip.left && tx <= clip.right && ty >= clip.top && ty <= clip.bottom;
    // Turns the target pixel back into a block position: with the block at x = -4, target column 0
    // shows block column 4.
    int bx = tx - x, by = ty - y;
    bool inside_block = bx >= 0 && bx < block.width && by >= 0 && by < block.height;
    if (!inside_clip || !inside_block)
        return before;
    uint8_t pixel = block.pixels()[by * block.width + bx];
    // A zero pixel keeps the old value only in transparent mode; in opaque mode zero is a colour
    // like the others.
    return transparent && pixel == 0 ? before : pixel;
}

}  // namespace

TEST_F(ToolkitTest, SetClipKeepsTheRectangleInsideTheTarget)
{
    struct Case {
        Clip asked;
        Clip expected;
    };
    // Left and top are only raised to 0, right and bottom only lowered to 319 and 199, each edge
    // by itself. Nothing swaps or mends edges in the wrong order: drawing has to treat such a clip
    // as empty. The last case uses both ends of the 16-bit range.
    const Case cases[] = {
        {{-5, -5, 1000, 1000}, {0, 0, 319, 199}},
        {{10, 20, 30, 40}, {10, 20, 30, 40}},
        {{0, 0, 319, 199}, {0, 0, 319, 199}},
        {{0, 0, 320, 200}, {0, 0, 319, 199}},
        {{50, 50, 10, 10}, {50, 50, 10, 10}},       // an empty rectangle is kept as given
        {{400, 300, -7, -9}, {400, 300, -7, -9}},   // only the lower left/top and upper right/bottom limits apply
        {{-32768, -1, 32767, 199}, {0, 0, 319, 199}},
    };
    for (const Case& c : cases) {
        set_clip(c.asked.left, c.asked.top, c.asked.right, c.asked.bottom);
        const DrawTarget& t = draw_target();
        EXPECT_EQ(t.clip_left, c.expected.left);
        EXPECT_EQ(t.clip_top, c.expected.top);
        EXPECT_EQ(t.clip_right, c.expected.right);
        EXPECT_EQ(t.clip_bottom, c.expected.bottom);
    }
}

TEST_F(ToolkitTest, SwitchingTheTargetResetsTheClip)
{
    BlockPtr block(new_block(40, 30));
    // A small clip comes first, so that the full clip seen below must come from switching the
    // target.
    set_clip(5, 5, 10, 10);
    set_draw_target(block.get());
    // The reference is taken once and read again after reset_draw_target, so this test also relies
    // on draw_target() giving the same object whatever the target is.
    const DrawTarget& t = draw_target();
    EXPECT_EQ(t.pixels, block->pixels());
    EXPECT_EQ(t.width, 40);
    EXPECT_EQ(t.height, 30);
    EXPECT_EQ(t.clip_left, 0);
    EXPECT_EQ(t.clip_top, 0);
    EXPECT_EQ(t.clip_right, 39);
    EXPECT_EQ(t.clip_bottom, 29);

    set_clip(1, 1, 2, 2);
    reset_draw_target();
    EXPECT_EQ(t.pixels, screen_pixels());
    EXPECT_EQ(t.width, 320);
    EXPECT_EQ(t.height, 200);
    EXPECT_EQ(t.clip_right, 319);
    EXPECT_EQ(t.clip_bottom, 199);
}

TEST_F(ToolkitTest, ClearTargetIgnoresTheClip)
{
    // The clip covers 11 x 11 pixels, yet the whole screen must take the colour.
    set_clip(100, 100, 110, 110);
    clear_target(9);
    for (uint8_t pixel : screen())
        ASSERT_EQ(pixel, 9);

    BlockPtr block(new_block(7, 3));
    set_draw_target(block.get());
    clear_target(4);
    reset_draw_target();
    // 7 x 3 = 21 pixels, so index 21, checked next, is the spare byte behind them.
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(block->pixels()[i], 4);
    EXPECT_EQ(block->pixels()[21], 0) << "the spare byte is not part of the target";
    // The screen keeps the 9 from before, which shows that the second clear reached the block
    // alone.
    EXPECT_EQ(screen()[0], 9);
}

TEST_F(ToolkitTest, NewBlockIsZeroedIncludingTheSpareByte)
{
    BlockPtr block(new_block(3, 2));
    ASSERT_TRUE(block);
    EXPECT_EQ(block_width(block.get()), 3);
    EXPECT_EQ(block_height(block.get()), 2);
    // 3 x 2 = 6 pixels and the spare byte make 7.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(block->pixels()[i], 0) << i;
}

TEST_F(ToolkitTest, NewBlockFromTargetTakesCornersInAnyOrder)
{
    // Neighbours in a row differ by 7 and pixels one row apart by 193 (modulo 256), so a grab
    // shifted by a column or a row cannot match. Without the i / 320 term, rows four apart would
    // be equal, as 4 x 2240 is a multiple of 256.
    for (int i = 0; i < 320 * 200; ++i)
        screen()[i] = static_cast<uint8_t>(i * 7 + i / 320);
    BlockPtr forward(new_block_from_target(0, 0, 319, 199));
    BlockPtr backward(new_block_from_target(319, 199, 0, 0));
    ASSERT_EQ(forward->width, 320);
    ASSERT_EQ(forward->height, 200);
    ASSERT_EQ(backward->width, 320);
    EXPECT_EQ(std::memcmp(forward->pixels(), screen().data(), 64000), 0);
    EXPECT_EQ(std::memcmp(backward->pixels(), screen().data(), 64000), 0);

    set_clip(100, 100, 100, 100);  // no clip applies when grabbing
    // The corners are inclusive and swapped on both axes: 12 - 5 + 1 = 8 columns and 7 - 3 + 1 = 5
    // rows, starting at (5, 3). The one-pixel clip lies outside this area, so a grab that obeyed
    // it would find nothing.
    BlockPtr part(new_block_from_target(12, 7, 5, 3));
    ASSERT_EQ(part->width, 8);
    ASSERT_EQ(part->height, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(part->pixels()[y * 8 + x], screen()[(3 + y) * 320 + 5 + x]);
}

TEST_F(ToolkitTest, PutBlockClipsAtEveryEdge)
{
    BlockPtr block = numbered_block(10, 10);
    struct Case {
        int16_t x, y;
        Clip clip;
    };
    // The block spans 10 pixels, so at 20 it covers 20 to 29. That makes 29 the last clip start
    // that still shows a pixel and 30 the first that shows none.
    const Case cases[] = {
        {-4, -4, {0, 0, 319, 199}},        // lower-right 6 x 6 at (0, 0)
        {315, 195, {0, 0, 319, 199}},      // right and bottom edges of the screen
        {-9, 100, {0, 0, 319, 199}},       // one column left
        {319, 199, {0, 0, 319, 199}},      // one pixel
        {320, 50, {0, 0, 319, 199}},       // right of clip right
        {-10, 50, {0, 0, 319, 199}},       // wholly left of clip left
        {50, -10, {0, 0, 319, 199}},       // wholly above
        {50, 200, {0, 0, 319, 199}},       // wholly below
        {20, 20, {22, 23, 26, 25}},        // the clip cuts all four sides
        {20, 20, {29, 29, 100, 100}},      // only the last pixel of the block
        {20, 20, {30, 20, 100, 100}},      // the clip starts right after the block
        {20, 20, {25, 25, 24, 24}},        // an empty clip
        {100, 100, {0, 0, 319, 199}},      // no clipping at all
    };
    // The block's values end at 1 + 9 + 16 * 9 = 154, so the background of 200 cannot be taken for
    // a copied pixel. None of them is zero either, so both modes must leave the same picture here.
    for (int transparent = 0; transparent < 2; ++transparent) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "at " << c.x << "," << c.y << " clip " << c.clip.left << ","
                                              << c.clip.top << "," << c.clip.right << "," << c.clip.bottom);
            clear_target(200);
            set_clip(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
            put_block(c.x, c.y, block.get(), transparent ? BLOCK_TRANSPARENT : BLOCK_OPAQUE);
            // The whole screen is compared, not just the block's area, so a stray write anywhere
            // fails the case.
            for (int ty = 0; ty < 200; ++ty)
                for (int tx = 0; tx < 320; ++tx)
                    ASSERT_EQ(at(tx, ty), expected_put(*block, c.x, c.y, tx, ty, c.clip, transparent, 200))
                        << tx << "," << ty;
        }
    }
}

TEST_F(ToolkitTest, PutBlockNegativeCornerShowsTheLowerRightPart)
{
    BlockPtr block = numbered_block(10, 10);
    put_block(-4, -4, block.get(), BLOCK_OPAQUE);
    // Block pixel (x, y) holds 1 + x + 16 * y. Screen (0, 0) shows block (4, 4), which is 69, and
    // (5, 5) shows the last pixel (9, 9), which is 154. Column 6 and row 6 would be block position
    // 10, past the edge.
    EXPECT_EQ(at(0, 0), 1 + 4 + 16 * 4);
    EXPECT_EQ(at(5, 5), 1 + 9 + 16 * 9);
    EXPECT_EQ(at(6, 0), 0);
    EXPECT_EQ(at(0, 6), 0);
}

TEST_F(ToolkitTest, OnlyTransparentModeKeepsTargetUnderZeroPixels)
{
    // Zero pixels at every position of an 8-byte word and in a short tail.
    BlockPtr block = numbered_block(21, 3);
    for (int i = 0; i < 21 * 3; i += 3)
        block->pixels()[i] = 0;
    // Index 21 is the start of the second row, so its first eight pixels are all zero.
    std::memset(block->pixels() + 21, 0, 8);  // a whole word of transparent pixels

    // 7 stands for any mode that is neither constant: only BLOCK_OPAQUE copies zeros, and other
    // values act as transparent.
    for (int mode : {BLOCK_OPAQUE, BLOCK_TRANSPARENT, 7}) {
        clear_target(99);
        put_block(3, 2, block.get(), mode);
        bool transparent = mode != BLOCK_OPAQUE;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 21; ++x) {
                uint8_t pixel = block->pixels()[y * 21 + x];
                uint8_t want = transparent && pixel == 0 ? 99 : pixel;
                ASSERT_EQ(at(3 + x, 2 + y), want) << "mode " << mode << " at " << x << "," << y;
            }
    }
}

TEST_F(ToolkitTest, PutBlockWithoutBlockDoesNothing)
{
    clear_target(5);
    // A null block must be accepted by both calls and leave the target alone.
    put_block(0, 0, nullptr, BLOCK_OPAQUE);
    put_block_scaled(0, 0, 10, 10, nullptr, BLOCK_OPAQUE);
    for (uint8_t pixel : screen())
        ASSERT_EQ(pixel, 5);
}

TEST_F(ToolkitTest, PutBlockDrawsIntoABlockTarget)
{
    BlockPtr canvas(new_block(6, 4));
    BlockPtr block = numbered_block(3, 3);
    set_draw_target(canvas.get());
    // Only two columns and two rows of the block fit between (4, 2) and the canvas corner (5, 3),
    // so the copy must stop at the canvas size rather than the screen's. A write past the last row
    // would show in the spare byte at index 24.
    put_block(4, 2, block.get(), BLOCK_OPAQUE);
    reset_draw_target();
    const uint8_t expected[24] = {
        0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 1, 2,
        0, 0, 0, 0, 17, 18,
    };
    EXPECT_EQ(std::memcmp(canvas->pixels(), expected, 24), 0);
    EXPECT_EQ(canvas->pixels()[24], 0);
}

namespace {

// Nearest-pixel sampling: target column i of the rectangle shows source column (i * step) >> 16.
uint8_t expected_scaled(const Block& block, int x1, int y1, int x2, int y2, int tx, int ty, const Clip& clip,
                        bool transparent, uint8_t before)
{
    int dw = std::abs(x2 - x1) + 1, dh = std::abs(y2 - y1) + 1;
    // Nothing at all is drawn once the clip starts at or beyond the far corner. With x2 = 29 and a
    // clip from 29, column 29 lies in both, yet it stays untouched; the table below has cases for
    // this on each axis.
    if (clip.left >= x2 || clip.top >= y2)
        return before;
    bool inside_clip = tx >= clip.left && tx <= clip.right && ty >= clip.top && ty <= clip.bottom;
    // Counts from x1 and y1 upwards, so the model only fits rectangles given with the upper left
    // corner first.
    bool inside_rect = tx >= x1 && tx < x1 + dw && ty >= y1 && ty < y1 + dh;
    if (!inside_clip || !inside_rect)
        return before;
    // Three source columns over seven give a step of 196608 / 7 = 28086. Target column 2 reaches
    // 56172 and shows source column 0, column 3 reaches 84258 and shows column 1, and column 5
    // reaches 140430 and shows column 2. The step is rounded down, so the last target column stays
    // inside the block.
    int64_t xstep = (int64_t{block.width} << 16) / dw, ystep = (int64_t{block.height} << 16) / dh;
    int sx = static_cast<int>(((tx - x1) * xstep) >> 16), sy = static_cast<int>(((ty - y1) * ystep) >> 16);
    uint8_t pixel = block.pixels()[sy * block.width + sx];
    return transparent && pixel == 0 ? before : pixel;
}

}  // namespace

TEST_F(ToolkitTest, PutBlockScaledSamplesTheNearestPixel)
{
    struct Case {
        int16_t block_w, block_h;
        int16_t x1, y1, x2, y2;
        Clip clip;
    };
    // A clip that cuts the left or top must not restart the sampling: in the third case the first
    // visible column is 12, which is column 2 of the rectangle and still shows source column 0,
    // with column 13 changing to source column 1.
    const Case cases[] = {
        {1, 1, 5, 5, 14, 14, {0, 0, 319, 199}},          // one pixel over 10 x 10
        {3, 2, 10, 10, 16, 14, {0, 0, 319, 199}},        // up by uneven factors
        {3, 2, 10, 10, 16, 14, {12, 11, 319, 199}},      // left and top clip carry the fractions
        {3, 2, 10, 10, 16, 14, {0, 0, 14, 12}},          // right and bottom clip
        {3, 2, 10, 10, 16, 14, {13, 12, 13, 12}},        // a single pixel in the middle
        {13, 11, 20, 30, 24, 33, {0, 0, 319, 199}},      // down by uneven factors
        {13, 11, 20, 30, 24, 33, {21, 31, 23, 32}},      // down, clipped on every side
        {7, 5, -6, -3, 9, 8, {0, 0, 319, 199}},          // rectangle over the screen corner
        {7, 5, 310, 190, 329, 209, {0, 0, 319, 199}},    // rectangle over the opposite corner
        {4, 4, 0, 0, 0, 0, {0, 0, 319, 199}},            // x2 = clip left: nothing
        {4, 4, 20, 20, 29, 29, {29, 0, 319, 199}},       // x2 = clip left: nothing
        {4, 4, 20, 20, 29, 29, {0, 29, 319, 199}},       // y2 = clip top: nothing
        {4, 4, 20, 20, 20, 29, {0, 0, 319, 199}},        // one column
        {5, 5, 100, 100, 108, 108, {0, 0, 319, 199}},    // odd width, two pixels per step plus one
    };
    for (int transparent = 0; transparent < 2; ++transparent) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.block_w << "x" << c.block_h << " to " << c.x1 << "," << c.y1
                                              << "-" << c.x2 << "," << c.y2 << " clip " << c.clip.left << ","
                                              << c.clip.top << "," << c.clip.right << "," << c.clip.bottom);
            // Made anew for each case, because the transparent pass writes zeros into it. The
            // largest block ends at 1 + 12 + 16 * 10 = 173, again below the background of 200.
            BlockPtr block = numbered_block(c.block_w, c.block_h);
            if (transparent)
                for (int i = 0; i < c.block_w * c.block_h; i += 2)
                    block->pixels()[i] = 0;
            clear_target(200);
            set_clip(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
            put_block_scaled(c.x1, c.y1, c.x2, c.y2, block.get(), transparent ? BLOCK_TRANSPARENT : BLOCK_OPAQUE);
            for (int ty = 0; ty < 200; ++ty)
                for (int tx = 0; tx < 320; ++tx)
                    ASSERT_EQ(at(tx, ty),
                              expected_scaled(*block, c.x1, c.y1, c.x2, c.y2, tx, ty, c.clip, transparent, 200))
                        << tx << "," << ty;
        }
    }
}

TEST_F(ToolkitTest, PutBlockScaledWholeScreenToHalfTakesEverySecondPixel)
{
    BlockPtr picture(new_block(320, 200));
    // The values run from 1 to 251, so a pixel that was never drawn, still 0, cannot match.
    for (int i = 0; i < 64000; ++i)
        picture->pixels()[i] = static_cast<uint8_t>(i % 251 + 1);
    // The corners are inclusive, so the rectangle is 160 x 100 and the step is exactly 2: target
    // (x, y) shows source (2x, 2y). The two checks after the loop look at the first pixel past the
    // right and lower edges.
    put_block_scaled(0, 0, 159, 99, picture.get(), BLOCK_OPAQUE);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(at(x, y), picture->pixels()[(2 * y) * 320 + 2 * x]) << x << "," << y;
    EXPECT_EQ(at(160, 0), 0);
    EXPECT_EQ(at(0, 100), 0);

    BlockPtr dot = numbered_block(1, 1);
    put_block_scaled(200, 100, 209, 109, dot.get(), BLOCK_OPAQUE);
    // Every pixel of the 10 x 10 rectangle must show the one source pixel, whose value is 1.
    int filled = 0;
    for (int y = 100; y < 110; ++y)
        for (int x = 200; x < 210; ++x)
            filled += at(x, y) == 1;
    EXPECT_EQ(filled, 100);
}

TEST_F(ToolkitTest, CopyBlockRegionClipsInDestinationCoordinates)
{
    BlockPtr source = numbered_block(12, 9);
    struct Case {
        int16_t x1, y1, x2, y2, dest_x, dest_y;
        Clip clip;
    };
    // The first four numbers are inclusive source corners, so (2, 1) to (6, 4) is 5 x 4 pixels.
    // The clip refers to the destination: with the second case's origin at (-3, -2), screen (0, 0)
    // shows source (3, 2), not (0, 0).
    const Case cases[] = {
        {2, 1, 6, 4, 50, 60, {0, 0, 319, 199}},
        {0, 0, 11, 8, -3, -2, {0, 0, 319, 199}},
        {0, 0, 11, 8, 314, 195, {0, 0, 319, 199}},
        {1, 1, 10, 7, 40, 40, {43, 42, 46, 45}},
        {1, 1, 10, 7, 40, 40, {60, 60, 319, 199}},  // nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dest_x << "," << c.dest_y);
        clear_target(200);
        set_clip(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        // With a null destination the copy goes to the current target and obeys its clip.
        copy_block_region(c.x1, c.y1, c.x2, c.y2, source.get(), c.dest_x, c.dest_y, nullptr);
        int w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
        for (int ty = 0; ty < 200; ++ty)
            for (int tx = 0; tx < 320; ++tx) {
                int bx = tx - c.dest_x, by = ty - c.dest_y;
                bool inside = bx >= 0 && bx < w && by >= 0 && by < h && tx >= c.clip.left && tx <= c.clip.right &&
                              ty >= c.clip.top && ty <= c.clip.bottom;
                // 12 is the length of a source row. The region's corner is added after the offset
                // from the destination corner has been found.
                uint8_t want = inside ? source->pixels()[(c.y1 + by) * 12 + c.x1 + bx] : 200;
                ASSERT_EQ(at(tx, ty), want) << tx << "," << ty;
            }
    }
}

TEST_F(ToolkitTest, CopyBlockRegionBetweenBlocksUsesEachRowLength)
{
    BlockPtr source = numbered_block(12, 9);
    BlockPtr destination(new_block(5, 4));
    // A region of 3 x 2 goes from rows of 12 bytes to rows of 5. Advancing both sides by the same
    // row length would misplace the second row, which must start at 1 + 3 + 48 = 52.
    copy_block_region(3, 2, 5, 3, source.get(), 1, 1, destination.get());
    const uint8_t expected[20] = {
        0, 0, 0, 0, 0,
        0, 1 + 3 + 32, 1 + 4 + 32, 1 + 5 + 32, 0,
        0, 1 + 3 + 48, 1 + 4 + 48, 1 + 5 + 48, 0,
        0, 0, 0, 0, 0,
    };
    EXPECT_EQ(std::memcmp(destination->pixels(), expected, 20), 0);

    // From the screen into a block: the screen's rows are 320 bytes apart.
    for (int i = 0; i < 64000; ++i)
        screen()[i] = static_cast<uint8_t>(i % 320 + i / 320);
    // A null source reads the current target. The region is 5 x 4, the size of the block, so it
    // replaces everything the first copy left there.
    copy_block_region(100, 50, 104, 53, nullptr, 0, 0, destination.get());
    // Each screen pixel holds the sum of its column and row, so the block must run from 150 at its
    // first pixel to 104 + 53 = 157 at its last.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(destination->pixels()[y * 5 + x], static_cast<uint8_t>(100 + x + 50 + y));
}

namespace {

// Collects the points of one colour from the whole target, so paint outside the clip is found too.
// The colour must differ from the background. A set does not show the order of painting or a pixel
// painted twice.
std::set<std::pair<int, int>> painted(uint8_t colour)
{
    std::set<std::pair<int, int>> points;
    const DrawTarget& t = draw_target();
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            if (t.pixels[y * t.width + x] == colour)
                points.insert({x, y});
    return points;
}

using Points = std::set<std::pair<int, int>>;

}  // namespace

TEST_F(ToolkitTest, DrawLinePaintsBresenhamPixelsInsideTheClip)
{
    struct Case {
        int16_t x1, y1, x2, y2;
        Clip clip;
        Points expected;
    };
    const Clip whole{0, 0, 319, 199};
    // The direction matters on shallow lines: from (0, 0) to (4, 1) the row changes at the last
    // pixel, and from (4, 1) back it again changes at the last pixel, so the two paint different
    // points. Clipping must only leave pixels out, never bend the line: in the last case (4, 1)
    // goes missing and the rest stays.
    const Case cases[] = {
        {5, 5, 5, 5, whole, {{5, 5}}},
        {0, 0, 3, 3, whole, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {3, 3, 0, 0, whole, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 4, 1, whole, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}},
        {4, 1, 0, 0, whole, {{4, 1}, {3, 1}, {2, 1}, {1, 1}, {0, 0}}},
        {0, 0, 1, 4, whole, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4}}},
        {2, 0, 0, 2, whole, {{2, 0}, {1, 1}, {0, 2}}},
        {7, 3, 2, 3, whole, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},
        {4, 9, 4, 6, whole, {{4, 6}, {4, 7}, {4, 8}, {4, 9}}},
        {-5, 2, 3, 2, whole, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {318, 5, 400, 5, whole, {{318, 5}, {319, 5}}},
        {1, -3, 1, 1, whole, {{1, 0}, {1, 1}}},
        {2, 195, 2, 250, whole, {{2, 195}, {2, 196}, {2, 197}, {2, 198}, {2, 199}}},
        {-2, -2, 2, 2, whole, {{0, 0}, {1, 1}, {2, 2}}},
        {10, 10, 20, 10, {0, 11, 319, 199}, {}},
        {10, 10, 10, 20, {11, 0, 319, 199}, {}},
        {0, 0, 6, 6, {2, 2, 4, 4}, {{2, 2}, {3, 3}, {4, 4}}},
        {0, 0, 4, 1, {0, 0, 319, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    };
    // Set once, since neither clearing nor setting the clip is expected to change the drawing
    // colour.
    set_color(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        clear_target(0);
        set_clip(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        draw_line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(painted(7), c.expected);
    }
}

TEST_F(ToolkitTest, FillBarOrdersCornersAndCutsToTheClip)
{
    struct Case {
        int16_t x1, y1, x2, y2;
        Clip clip;
        int left, top, right, bottom;  // expected filled rectangle; left > right for none
    };
    const Clip whole{0, 0, 319, 199};
    // The visible part runs from the larger of the lower edges to the smaller of the upper ones.
    // In the fifth case columns 7 to 10 and rows 8 to 9 remain, 8 pixels in all. The entries 1, 0,
    // 0, 0 describe an empty result, for a clip starting just past the bar.
    const Case cases[] = {
        {5, 5, 10, 10, whole, 5, 5, 10, 10},
        {10, 10, 5, 5, whole, 5, 5, 10, 10},
        {10, 5, 5, 10, whole, 5, 5, 10, 10},
        {-20, -20, 400, 300, whole, 0, 0, 319, 199},
        {5, 5, 10, 10, {7, 8, 100, 9}, 7, 8, 10, 9},
        {5, 5, 10, 10, {11, 0, 319, 199}, 1, 0, 0, 0},
        {5, 5, 10, 10, {0, 11, 319, 199}, 1, 0, 0, 0},
        {3, 3, 3, 3, whole, 3, 3, 3, 3},
    };
    set_color(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        clear_target(0);
        set_clip(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        fill_bar(c.x1, c.y1, c.x2, c.y2);
        Points expected;
        for (int y = c.top; y <= c.bottom && c.left <= c.right; ++y)
            for (int x = c.left; x <= c.right; ++x)
                expected.insert({x, y});
        EXPECT_EQ(painted(3), expected);
    }
}

TEST_F(ToolkitTest, PixelsAndSpansStayInsideTheClipColumns)
{
    // The clip covers 10 to 20 on both axes. Two opposite corners must be painted, and the four
    // points one step outside each side must not.
    set_clip(10, 10, 20, 20);
    set_color(4);
    put_pixel(10, 10);
    put_pixel(20, 20);
    put_pixel(9, 15);
    put_pixel(21, 15);
    put_pixel(15, 9);
    put_pixel(15, 21);
    EXPECT_EQ(painted(4), (Points{{10, 10}, {20, 20}}));

    clear_target(0);
    set_color(6);
    draw_hline(25, 5, 12);       // ends in any order, cut to the clip columns
    // These ends do not fit in 16 bits, so they must be cut to the clip before being narrowed;
    // otherwise the span could wrap round.
    draw_hline(-100000, 100000, 13);
    draw_hline(21, 30, 14);      // wholly right of the clip
    draw_hline(15, 15, 15);
    // Rows 12 and 13 are filled from column 10 to 20, and row 15 has a single pixel: 2 * 11 + 1 =
    // 23 points. All the rows used lie inside the clip, so this says nothing about spans above or
    // below it.
    Points expected{{15, 15}};
    for (int x = 10; x <= 20; ++x) {
        expected.insert({x, 12});
        expected.insert({x, 13});
    }
    EXPECT_EQ(painted(6), expected);
}
