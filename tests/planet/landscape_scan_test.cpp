#include "planet_fixture.h"

#include "parts/landscape_scan.h"
#include "parts/terminal_screens.h"

using namespace planet_test;

namespace {

class LandscapeScanTest : public PlanetTest {
protected:
    void SetUp() override
    {
        PlanetTest::SetUp();
        start_landscape_scan();
    }
};

// A 320 x 200 height map whose sample at (x, y) is (x + 3y) mod 256.
std::vector<uint8_t> ramp_map(int rows = 200)
{
    std::vector<uint8_t> map(static_cast<size_t>(LAND_MAP_WIDTH) * rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < LAND_MAP_WIDTH; ++x)
            map[static_cast<size_t>(y) * LAND_MAP_WIDTH + x] = static_cast<uint8_t>((x + 3 * y) & 0xFF);
    return map;
}

}  // namespace

TEST_F(LandscapeScanTest, TurnTablesTruncateTowardZero)
{
    struct Case {
        int degrees, cosine, sine;
    };
    const Case cases[] = {{0, 1024, 0}, {60, 512, 886}, {90, 0, 1023}, {180, -1023, 0}, {270, 0, -1023}, {359, 1023, -18}};
    for (const Case& c : cases) {
        EXPECT_EQ(land_scan().land_cosine[c.degrees], c.cosine) << c.degrees;
        EXPECT_EQ(land_scan().land_sine[c.degrees], c.sine) << c.degrees;
    }
}

TEST_F(LandscapeScanTest, TheSampleWindowStaysOnTheMapAndReachesBothEndsOfItsRange)
{
    int min_x = 1000, max_x = -1000, min_y = 1000, max_y = -1000;
    for (int frame = 0; frame < 5000; ++frame) {
        wander_land_window();
        const LandScanState& s = land_scan();
        min_x = std::min<int>(min_x, s.map_x);
        max_x = std::max<int>(max_x, s.map_x);
        min_y = std::min<int>(min_y, s.map_y);
        max_y = std::max<int>(max_y, s.map_y);
    }
    EXPECT_EQ(min_x, 9);
    EXPECT_EQ(max_x, 301);
    EXPECT_EQ(min_y, 29);
    EXPECT_EQ(max_y, 151);
    // So the last sample of a row is column 310 and the last row is row 160: inside 320 x 200.
}

TEST_F(LandscapeScanTest, GridSamplesTheWindowTurnsSquashesAndLifts)
{
    const std::vector<uint8_t> map = ramp_map();
    LandScanState& s = land_scan();
    s.map_x = 40;
    s.map_y = 50;
    struct Case {
        int angle, depth_div, cell;  // scene state
        int i, j;                    // grid row and column
        int x, y;                    // expected vertex
    };
    // half = 5 x cell; l = -half + j cell, h = -half + i cell; heights (40 + j) + 3 (50 + i).
    const Case cases[] = {
        {0, 1096, 48, 0, 0, 0, 240 - 224 - 2 * 190},       // (1024 x -240) / 1096 = -224.2
        {0, 1096, 48, 9, 9, 432, 240 + 179 - 2 * 226},     // (1024 x 192) / 1096 = 179.4, heights 49 + 177
        {0, 5106, 28, 0, 9, 252, 140 - 28 - 2 * 199},      // (1024 x -140) / 5106 = -28.08
        {90, 1096, 48, 0, 9, 240 + 239, 240 + (1023 * 192) / 1096 - 2 * 199},
        {180, 1096, 48, 9, 0, 240 + 239, 240 + (-1023 * 192) / 1096 - 2 * 217},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle * 1000 + c.i * 10 + c.j);
        s.land_angle = static_cast<int16_t>(c.angle);
        s.depth_div = c.depth_div;
        s.cell_size = static_cast<int16_t>(c.cell);
        build_land_grid(map);
        const LandVertex& v = s.grid[c.i * LAND_GRID + c.j];
        EXPECT_EQ(v.height, map[(50 + c.i) * 320 + 40 + c.j]);
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
    }
    // 162 triangles, two a cell in row order.
    EXPECT_EQ(LAND_TRIANGLES, 162);
    const LandTriangle& first = s.triangles[0];
    const LandTriangle& second = s.triangles[1];
    const LandTriangle& last = s.triangles[161];
    EXPECT_EQ((std::array<int, 3>{first.a, first.b, first.c}), (std::array<int, 3>{0, 10, 11}));
    EXPECT_EQ((std::array<int, 3>{second.a, second.b, second.c}), (std::array<int, 3>{0, 1, 11}));
    EXPECT_EQ((std::array<int, 3>{last.a, last.b, last.c}), (std::array<int, 3>{88, 89, 99}));
}

TEST_F(LandscapeScanTest, SamplesPastTheEndOfASmallMapReadAsZero)
{
    // A picture of 40 rows: the window's lower rows fall outside it.
    const std::vector<uint8_t> map = ramp_map(40);
    LandScanState& s = land_scan();
    s.map_x = 310;
    s.map_y = 35;
    build_land_grid(map);
    EXPECT_EQ(s.grid[0].height, map[35 * 320 + 310]);
    EXPECT_EQ(s.grid[4 * LAND_GRID + 9].height, map[39 * 320 + 319]);
    EXPECT_EQ(s.grid[5 * LAND_GRID].height, 0);
    EXPECT_EQ(s.grid[9 * LAND_GRID + 9].height, 0);
}

TEST_F(LandscapeScanTest, TicksTipTheViewZoomOutAndStopTheWandering)
{
    struct Step {
        int ticks, song;
        int stage_ticks, depth_div, cell_size, land_dx, spin, vx, stage;
    };
    // Frames of one tick meet every window end as an idle tick; the burst at 690 crosses the stop at 500.
    const Step steps[] = {
        {399, 0, 399, 1096 + 3990, 48, -60, 1, 1, 0},
        {1, 0, 400, 5096, 48, -60, 1, 1, 0},
        {1, 0, 401, 5096, 48, -60, 1, 1, 0},  // 400 itself is idle
        {10, 0, 411, 5096, 38, -20, 1, 1, 0},
        {20, 0, 431, 5096, 28, 20, 1, 1, 0},  // ten up to the clamp point 421, the rest idle
        {68, 0, 499, 5096, 28, 20, 1, 1, 0},
        {0, 0, 500, 5096, 28, 20, 1, 1, 0},   // a frame without ticks still makes one idle pass
        {0, 0, 501, 5096, 28, 20, 3, 0, 0},   // the pass at 500 stops the window and speeds the turn
        {3, 0, 504, 5096, 28, 20, 3, 0, 0},
        {1, 832, 505, 5096, 28, 20, 3, 0, 0},
        {1, 833, 1, 5106, 28, 20, 3, 0, 1},  // the cue: stage 1, and stage_ticks starts over
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.stage_ticks);
        advance_landscape_scan(s.ticks, s.song);
        const LandScanState& l = land_scan();
        EXPECT_EQ(stage_ticks, s.stage_ticks);
        EXPECT_EQ(l.depth_div, s.depth_div);
        EXPECT_EQ(l.cell_size, s.cell_size);
        EXPECT_EQ(l.land_dx, s.land_dx);
        EXPECT_EQ(l.land_dy, s.land_dx);
        EXPECT_EQ(l.land_spin, s.spin);
        EXPECT_EQ(l.map_vx, s.vx);
        EXPECT_EQ(l.map_vy, s.vx);
        EXPECT_EQ(stage, s.stage);
    }
    // A burst from 395 crosses the clamp point: the depth divisor reaches 1096 + 10 x 401.
    SetUp();
    stage_ticks = 395;
    land_scan().depth_div = 1096 + 3950;
    advance_landscape_scan(10, 0);
    EXPECT_EQ(land_scan().depth_div, 5106);
    EXPECT_EQ(stage_ticks, 405);
    EXPECT_EQ(land_scan().cell_size, 48 - 4);
}

TEST_F(LandscapeScanTest, FramesChangeOnlyTheTerminalWindowOfTheScreen)
{
    const std::vector<uint8_t> map = ramp_map();
    // Everything on the screen outside the window is the terminal's picture.
    reset_draw_target();
    clear_target(7);
    set_draw_target(planet_scan().work);
    // The first frame copies the whole window.
    landscape_scan_frame(map);
    for (int y = TERMINAL_TOP; y <= TERMINAL_BOTTOM; ++y)
        for (int x = TERMINAL_LEFT; x <= TERMINAL_RIGHT; ++x)
            ASSERT_EQ(screen_at(x, y), work_at(x, y)) << x << "," << y;
    bool drew = false;
    for (int y = TERMINAL_TOP; y <= TERMINAL_BOTTOM; ++y)
        for (int x = TERMINAL_LEFT; x <= TERMINAL_RIGHT; ++x)
            drew = drew || screen_at(x, y) != 0;
    EXPECT_TRUE(drew);

    // Frames through the tip, the zoom and the faster turn: the triangles reach far above the window
    // (heights up to 255 lift corners by 510 rows), the copy stays inside it.
    for (int frame = 0; frame < 300; ++frame) {
        post_tick();
        post_tick();
        landscape_scan_frame(map);
        const LandScanState& s = land_scan();
        ASSERT_GE(s.dirty_bottom, s.dirty_top);
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                const bool inside = x >= TERMINAL_LEFT && x <= TERMINAL_RIGHT && y >= TERMINAL_TOP && y <= TERMINAL_BOTTOM;
                if (!inside) {
                    ASSERT_EQ(screen_at(x, y), 7) << x << "," << y << " frame " << frame;
                }
            }
    }
    EXPECT_EQ(land_scan().land_spin, 3);
}
