// The road part's ground: its angle tables, the span each screen row samples, the drawing in its three
// sample modes with the 10.22 wrap-around, the heading taken from the camera, and the texture built from
// the tile map.
#include "parts/road_part.h"
#include "platform/show_constants.h"
#include "tests/support/formats_support.h"
#include "toolkit/map.h"
#include "tools/writers/vmp_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {


class RoadGround : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_road_tables(); }
};

TEST_F(RoadGround, AngleTablesTruncateTowardZeroWithThePartsOwnPi)
{
    // The part's pi (3.1415) and its single-precision 1/180 leave sin 90 and cos 180 just short of one.
    struct Case {
        int degrees;
        int32_t cos, sin;
    };
    // Values are in 65536ths. The negative ones show the truncation: cos 180 comes to a little
    // above -65536 and is cut to -65535, where rounding down would give -65536; cos 270 is about
    // -9.1 and becomes -9.
    const Case cases[] = {
        {0, 65536, 0}, {90, 3, 65535}, {180, -65535, 6}, {270, -9, -65535}, {30, 56756, 32767}, {359, 65525, -1155},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(road_tables().cos[c.degrees], c.cos) << c.degrees;
        EXPECT_EQ(road_tables().sin[c.degrees], c.sin) << c.degrees;
    }
}

TEST_F(RoadGround, RowEndsLieHalfTheFieldOfViewEitherSideOfTheHeading)
{
    const FloorGeometry floor;
    struct Case {
        int heading, left, right;
    };
    // The half field is 30 degrees and results wrap into 0 to 359: heading 10 has its left end at
    // -20, so 340, and heading 330 its right end at 360, so 0.
    const Case cases[] = {{10, 340, 40}, {0, 330, 30}, {30, 0, 60}, {330, 300, 0}, {359, 329, 29}, {180, 150, 210}};
    for (const Case& c : cases) {
        const FloorAngles angles = floor_angles(floor, c.heading);
        EXPECT_EQ(angles.left, c.left) << c.heading;
        EXPECT_EQ(angles.right, c.right) << c.heading;
    }
}

// The width of a row's span in texels: 160 steps from its left end.
double span_texels(const FloorSpan& span)
{
    // The steps are signed fixed-point numbers. The length of the pair does not depend on the
    // heading, so one expected width serves all four headings in the next test.
    const double du = span.du * 160.0 / (1 << GROUND_FRACTION_BITS);
    const double dv = span.dv * 160.0 / (1 << GROUND_FRACTION_BITS);
    return std::hypot(du, dv);
}

TEST_F(RoadGround, TheBottomRowSamplesNearTheViewerAndTheTopRowFarAway)
{
    const FloorGeometry floor;
    // Row 0 is the bottom one. The width grows with the distance: 28373 / 1227 is about 23.1, and
    // so is 443.3 / 19.2.
    EXPECT_EQ(floor_distance(floor, 0), 1227u);
    EXPECT_EQ(floor_distance(floor, 199), 28373u);
    for (int heading : {0, 45, 90, 200}) {
        const FloorAngles angles = floor_angles(floor, heading);
        EXPECT_NEAR(span_texels(floor_span(floor, 0, GROUND_START_U, GROUND_START_V, angles)), 19.2, 0.2) << heading;
        EXPECT_NEAR(span_texels(floor_span(floor, 199, GROUND_START_U, GROUND_START_V, angles)), 443.3, 0.5) << heading;
    }
    // Looking along -u (heading 0), the bottom row starts 19 texels ahead and 9.6 to the side.
    const FloorSpan bottom = floor_span(floor, 0, GROUND_START_U, GROUND_START_V, floor_angles(floor, 0));
    // The left end lies about 19.2 texels away, 30 degrees off the heading: 19.2 * cos 30 is 16.6
    // and 19.2 * sin 30 is 9.6, which the shift cuts to 16 and 9.
    EXPECT_EQ(static_cast<int32_t>(GROUND_START_U - bottom.u) >> GROUND_FRACTION_BITS, 16);
    EXPECT_EQ(static_cast<int32_t>(bottom.v - GROUND_START_V) >> GROUND_FRACTION_BITS, 9);
}

TEST_F(RoadGround, ARowWhoseDepthWouldBeZeroUsesOne)
{
    FloorGeometry floor;
    floor.rows = 10;
    floor.depth_offset = 0;
    // Row 10 leaves a depth of 10 - 10 = 0 and row 12 one of -2; both count as 1, which keeps the
    // division defined and returns the constant itself. Row 5 still divides by 5.
    EXPECT_EQ(floor_distance(floor, 10), floor.depth_constant);
    EXPECT_EQ(floor_distance(floor, 12), floor.depth_constant);
    EXPECT_EQ(floor_distance(floor, 5), floor.depth_constant / 5);
}

// A ground whose every texel tells where it is: column and row folded into a byte.
BlockPtr coded_ground()
{
    BlockPtr ground(new_block(GROUND_SIZE, GROUND_SIZE));
    // A step along a row adds 7 and a step down a column 13, so a sample one texel off gives
    // another byte.
    for (int y = 0; y < GROUND_SIZE; ++y)
        for (int x = 0; x < GROUND_SIZE; ++x)
            ground->pixels()[y * GROUND_SIZE + x] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
    return ground;
}

uint8_t coded_texel(uint32_t u, uint32_t v)
{
    // The top ten bits are the whole texel, 0 to 1023, so overflow of the 32-bit value is the wrap
    // round the texture and no mask is needed. The formula has to stay the same as in
    // coded_ground.
    return static_cast<uint8_t>(((u >> GROUND_FRACTION_BITS) * 7 + (v >> GROUND_FRACTION_BITS) * 13) & 0xFF);
}

class RoadFloorDrawing : public RoadGround {
protected:
    void SetUp() override
    {
        frame_.reset(new_block(SCREEN_WIDTH, SCREEN_HEIGHT));
        set_draw_target(frame_.get());
        clear_target(0);
    }
    void TearDown() override { reset_draw_target(); }
    uint8_t at(int x, int y) const { return frame_->pixels()[y * SCREEN_WIDTH + x]; }
    BlockPtr frame_;
    BlockPtr ground_ = coded_ground();
};

TEST_F(RoadFloorDrawing, EverySampleModeFillsEveryRowWithTheTexelsOfItsSpan)
{
    struct Case {
        int mode, samples, width;
    };
    // Samples times width is the part of the row that is drawn: 80 * 4 and 160 * 2 give 320
    // pixels, 160 * 1 only 160.
    const Case cases[] = {{0, 80, 4}, {1, 160, 2}, {2, 160, 1}};
    // Origins near the top of the 32-bit range wrap round to the texture's first texels.
    const uint32_t origins[][2] = {{GROUND_START_U, GROUND_START_V}, {0xFFFFFF00u, 0x00000100u}, {0x00000001u, 0xFFFFFFFFu}};
    for (const Case& c : cases)
        for (const auto& origin : origins) {
            FloorGeometry floor;
            floor.sample_mode = c.mode;
            clear_target(0xEE);
            draw_road_floor(floor, ground_.get(), origin[0], origin[1], 77);
            const FloorAngles angles = floor_angles(floor, 77);
            for (int i : {0, 1, 100, 198, 199}) {
                const FloorSpan span = floor_span(floor, i, origin[0], origin[1], angles);
                const int y = SCREEN_HEIGHT - 1 - i;
                for (int s = 0; s < c.samples; ++s) {
                    // Steps can be negative; as unsigned numbers they multiply and add modulo
                    // 2^32, so a step of -1 taken twice still lands two below u.
                    const uint8_t expected = coded_texel(span.u + static_cast<uint32_t>(span.du) * s,
                                                         span.v + static_cast<uint32_t>(span.dv) * s);
                    for (int k = 0; k < c.width; ++k)
                        ASSERT_EQ(at(s * c.width + k, y), expected) << "mode " << c.mode << " row " << i << " sample " << s;
                }
                for (int x = c.samples * c.width; x < SCREEN_WIDTH; ++x)
                    ASSERT_EQ(at(x, y), 0xEE) << "mode " << c.mode << " leaves the rest of the row";
            }
        }
}

TEST_F(RoadFloorDrawing, AGroundOfAnotherSizeOrATooSmallTargetDrawsNothing)
{
    const FloorGeometry floor;
    BlockPtr small(new_block(512, 512));
    clear_target(0xEE);
    draw_road_floor(floor, small.get(), 0, 0, 0);
    draw_road_floor(floor, nullptr, 0, 0, 0);
    EXPECT_EQ(at(0, SCREEN_HEIGHT - 1), 0xEE);
    BlockPtr short_target(new_block(SCREEN_WIDTH, 100));
    set_draw_target(short_target.get());
    draw_road_floor(floor, ground_.get(), 0, 0, 0);  // would write 200 rows into 100
    // Set back before short_target is freed at the end of this test, so the target is not left
    // pointing at a freed block.
    set_draw_target(frame_.get());
    EXPECT_EQ(at(0, SCREEN_HEIGHT - 1), 0xEE);
}

TEST(RoadHeading, ComesFromTheCamerasOffsetFromItsTarget)
{
    // Exactly behind the target, and exactly level on the x axis (taken as 0 too).
    for (const auto& [dx, dy] : {std::pair{0.0f, -500.0f}, std::pair{500.0f, 0.0f}, std::pair{0.0f, 0.0f}})
        EXPECT_EQ(compute_heading(dx, dy), 0) << dx << ", " << dy;
    // Elsewhere the heading is 360 less the compass angle of the offset, truncated.
    struct Case {
        double angle;
        int heading;
    };
    // Half degrees keep the results away from whole numbers, where a small float error could
    // change the truncated value: 360 - 10.5 = 349.5 gives 349.
    const Case cases[] = {{10.5, 349}, {100.5, 259}, {190.5, 169}, {280.5, 79}, {350.5, 9}};
    for (const Case& c : cases) {
        const double radians = c.angle * 3.14159265358979 / 180;
        const float dx = static_cast<float>(500 * std::sin(radians));
        const float dy = static_cast<float>(-500 * std::cos(radians));
        EXPECT_EQ(compute_heading(dx, dy), c.heading) << c.angle;
    }
}

TEST(RoadTexture, EachCellGetsTheTileItsMapNamesAndCellsWithoutAnImageStayAsTheyWere)
{
    ScratchDir folder;
    TileMap map{32, 32, std::vector<uint16_t>(32 * 32), {}, {}};
    // The row length of 32 is no multiple of 5, so the pattern shifts from row to row: cell 1 gets
    // tile 1 but cell 32 tile 2, and swapped rows and columns would show.
    for (int i = 0; i < 32 * 32; ++i)
        map.tiles[i] = static_cast<uint16_t>(i % 5);  // tile 4 has no image; tile 3 is out of the table
    const std::string path = folder.write("ground.vmp", encode_tile_map(map));
    std::array<uint8_t, MAP_TILE_TYPE_BYTES> types{};
    std::vector<uint8_t> objects(16);
    uint16_t* tiles = load_map(0, path.c_str(), types, objects);
    ASSERT_NE(tiles, nullptr);
    set_map_tile_size(0, 32, 32);

    std::vector<BlockPtr> images;
    // Three entries, so tiles 3 and 4 both lie past the end. The table only borrows the blocks,
    // which images owns.
    std::array<Block*, 3> table{};
    for (int t = 0; t < 3; ++t) {
        images.emplace_back(new_block(32, 32));
        std::fill_n(images.back()->pixels(), 32 * 32, static_cast<uint8_t>(10 + t));
        table[t] = images.back().get();
    }
    BlockPtr ground(new_block(GROUND_SIZE, GROUND_SIZE));
    std::fill_n(ground->pixels(), GROUND_SIZE * GROUND_SIZE, 0xEE);
    build_road_texture(ground.get(), std::span<Block* const>(table));
    reset_draw_target();
    for (int cell = 0; cell < 32 * 32; ++cell) {
        // One texel a cell is probed, in its last column: cell 33 is column 1, row 1, so x = 63
        // and y = 49, and 33 % 5 = 3 expects the untouched 0xEE.
        const int x = (cell % 32) * 32 + 31, y = (cell / 32) * 32 + 17;
        const int tile = cell % 5;
        ASSERT_EQ(ground->pixels()[y * GROUND_SIZE + x], tile < 3 ? 10 + tile : 0xEE) << "cell " << cell;
    }
    free_map(tiles);
}

}  // namespace
