#include "planet_fixture.h"

#include "parts/ship_scene.h"
#include "runtime/frame_pacing.h"

#include <cmath>

using namespace planet_test;

namespace {

constexpr Vec3 CAMERA = {300, -400, 120};
constexpr Vec3 TARGET = {20, 30, 10};

class ShipSceneTest : public PlanetTest {
protected:
    void SetUp() override
    {
        PlanetTest::SetUp();
        ship_state() = ShipState{};
        build_ship_tables();
        one_vertex_object();
        planet_vertices()[0].x = 10;  // a vertex off the pivot, so that turns show
        scene3d().camera.position = CAMERA;
        scene3d().camera.target = TARGET;
        camera3d().fov = 60;
    }

    // Runs the updater one tick a frame up to (not including) stage_ticks `end`.
    static void run_until(int end)
    {
        while (stage_ticks < end)
            advance_ship_scene(1, 0);
    }
};

struct Snapshot {
    Vec3 camera;
    int heading, speed, altitude, ship_x, ship_y;
    float vertex_y;
};

Snapshot snapshot()
{
    const ShipState& s = ship_state();
    return {scene3d().camera.position, s.ship_heading, s.ship_speed, s.altitude, s.ship_x, s.ship_y,
            planet_vertices()[0].y};
}

}  // namespace

TEST_F(ShipSceneTest, TablesFollowTheShowsApproximationsAndTheLongerRays)
{
    const ShipTables& t = ship_tables();
    struct Case {
        int angle, cosine, sine, step_x, step_y;
    };
    // steps: (cos x 64 - cos x 1) / 96, truncated toward zero
    const Case cases[] = {{0, 256, 0, 168, 0}, {320, 0, 255, 0, 167}, {640, -255, 0, -167, 0}, {1000, 49, -251, 32, -164}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(t.cosine_1280[c.angle], c.cosine);
        EXPECT_EQ(t.sine_1280[c.angle], c.sine);
        EXPECT_EQ(t.ray_step_x[c.angle], c.step_x);
        EXPECT_EQ(t.ray_step_y[c.angle], c.step_y);
    }
    EXPECT_EQ(t.reciprocal_1024[0], 2024);
    EXPECT_EQ(t.reciprocal_1024[95], 21);
    EXPECT_EQ(t.reciprocal_1024[1023], 1);
}

TEST_F(ShipSceneTest, TheShipAcceleratesThenCruisesAt197)
{
    struct Case {
        int after;  // stage_ticks reached: passes 0 .. after - 1 done
        int speed, cruise, altitude;
    };
    const Case cases[] = {
        {220, 0, 0, 30170 - 75 * 220},  // t < 220 descends
        {579, 0, 0, 13670},
        {580, 9, 0, 13670},             // t = 579: +10, then the tick's 1 less
        {602, 9 * 23, 198, 13670},      // t = 601 recorded 198 before its own change
        {623, 9 * 23 - 21, 198, 13670}, // slowing by 1 a tick up to t = 622
        {624, 197, 198, 13670},         // from t = 623 on the cruise speed, less the tick's 1
        {1222, 197, 198, 13670},
        {1272, 197, 198, 13670 - 75 * 49},  // 1222 < t < 1272 descends again
        {1532, 197, 198, 13670 - 75 * 49 + 75 * 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        run_until(c.after);
        EXPECT_EQ(ship_state().ship_speed, c.speed);
        EXPECT_EQ(ship_state().cruise_speed, c.cruise);
        EXPECT_EQ(ship_state().altitude, c.altitude);
    }
}

TEST_F(ShipSceneTest, NoScriptActionRunsAtTheEndsOfItsOpenIntervals)
{
    for (int t : {220, 572, 575, 578, 602, 1222, 1272, 1472, 1532, 1632, 2132, 2432, 2532, 2732}) {
        SCOPED_TRACE(t);
        SetUp();
        stage_ticks = t;
        const Snapshot before = snapshot();
        advance_ship_scene(1, 0);
        const Snapshot after = snapshot();
        EXPECT_FLOAT_EQ(after.camera.x, before.camera.x);
        EXPECT_FLOAT_EQ(after.camera.y, before.camera.y);
        EXPECT_EQ(after.heading, before.heading);
        EXPECT_EQ(after.altitude, before.altitude);
        EXPECT_EQ(after.speed, 0);
        EXPECT_FLOAT_EQ(after.vertex_y, before.vertex_y);
        EXPECT_EQ(stage_ticks, t + 1);
    }
}

TEST_F(ShipSceneTest, TurnsBankTheShipSwingTheCameraAndChangeTheHeading)
{
    struct Case {
        int t;
        int heading_after;
        double orbit_radians;  // the camera's swing about the target
        bool banks;
    };
    const Case cases[] = {
        {300, 640, -5 * 0.0043631, false},            // orbit -
        {700, 638, 0.0049085, true},                  // turn +: heading - 2
        {1300, 642, -0.0049085 + 5 * 0.0043631, true},  // turn - and orbit +
        {2500, 640, 5 * 0.0043631, false},            // orbit + alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        SetUp();
        stage_ticks = c.t;
        advance_ship_scene(1, 0);
        EXPECT_EQ(ship_state().ship_heading, c.heading_after);
        const Vec3& p = scene3d().camera.position;
        const double before = std::atan2(CAMERA.y - TARGET.y, CAMERA.x - TARGET.x);
        const double now = std::atan2(p.y - TARGET.y, p.x - TARGET.x);
        EXPECT_NEAR(now - before, c.orbit_radians, 1e-5);
        EXPECT_NEAR(std::hypot(p.x - TARGET.x, p.y - TARGET.y), std::hypot(CAMERA.x - TARGET.x, CAMERA.y - TARGET.y), 1e-2);
        EXPECT_FLOAT_EQ(p.z, CAMERA.z);
        EXPECT_EQ(planet_vertices()[0].y != 0, c.banks);
    }
    // The heading stays in 0..1279.
    SetUp();
    ship_state().ship_heading = 0;
    stage_ticks = 700;
    advance_ship_scene(1, 0);
    EXPECT_EQ(ship_state().ship_heading, 1278);
    ship_state().ship_heading = 1279;
    stage_ticks = 1300;
    advance_ship_scene(1, 0);
    EXPECT_EQ(ship_state().ship_heading, 1);
}

TEST_F(ShipSceneTest, SpeedDecaysToRestAndMovesTheShipAlongItsHeading)
{
    ShipState& s = ship_state();
    s.ship_speed = 5;
    s.ship_heading = 320;  // sine 255, cosine 0
    stage_ticks = 5000;    // no script action
    const int expected_speed[] = {4, 3, 2, 1, 0, 0};
    int expected_y = 25600;
    for (int speed : expected_speed) {
        advance_ship_scene(1, 0);
        expected_y += 255 * speed / 512;  // 0 for speeds below 3: the division truncates
        EXPECT_EQ(s.ship_speed, speed);
        EXPECT_EQ(s.ship_x, 25600);
        EXPECT_EQ(s.ship_y, expected_y);
    }
    s.ship_speed = 400;
    s.ship_heading = 640;  // cosine -255
    advance_ship_scene(1, 0);
    EXPECT_EQ(s.ship_x, 25600 + (-255 * 399) / 512);  // -198.7 truncates to -198
}

TEST_F(ShipSceneTest, EveryTickIsOnePassAndTheMusicEndsTheCall)
{
    struct Case {
        int ticks, song;
        int stage_ticks_after, stage_after;
    };
    // A call without a tick makes no pass: the script follows the ticks posted, not the frames.
    const Case cases[] = {
        {10, 0, 10, 0}, {0, 0, 0, 0}, {1, 1728, 1, 0}, {10, 1729, 1, 1}, {0, 1729, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks * 10000 + c.song);
        SetUp();
        advance_ship_scene(c.ticks, c.song);
        EXPECT_EQ(stage_ticks, c.stage_ticks_after);
        EXPECT_EQ(stage, c.stage_after);
    }
}

TEST_F(ShipSceneTest, AtSeventyFramesASecondTheScriptKeepsToTheTicksPosted)
{
    VirtualTicks ticks;
    set_show_program(SHOW_FULLSCREEN);  // frames paced at 70 a second with no pause of their own
    start_stage(0);
    const int64_t posted_before = ticks_posted();
    constexpr uint64_t SECONDS = 45;
    int frames = 0;
    while (clock_now_ms() < SECONDS * 1000) {
        run_frame([] { advance_ship_scene(take_ticks(), 0); });
        ++frames;
    }
    const double posted = static_cast<double>(ticks_posted() - posted_before);
    EXPECT_NEAR(frames, 70.0 * SECONDS, 70) << "the frames came 70 a second, more often than the ticks";
    EXPECT_NEAR(posted, 64.0 * SECONDS, 64);
    EXPECT_NEAR(stage_ticks, posted, posted * 0.01) << "the script moved on by the ticks, not by the frames";
    set_show_program(SHOW_WINDOWED);
}

TEST_F(ShipSceneTest, OrbitTurnsAndScalesOnlyTheHorizontalOffset)
{
    scene3d().camera.position = {110, 20, 5};
    scene3d().camera.target = {10, 20, 0};
    orbit_camera(static_cast<float>(M_PI / 2), 0.5f);
    const Vec3& p = scene3d().camera.position;
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 70, 1e-4);
    EXPECT_FLOAT_EQ(p.z, 5);
    EXPECT_FLOAT_EQ(scene3d().camera.target.x, 10);
}

TEST_F(ShipSceneTest, TheViewLooksFromTheCameraOverTheShipsPlaceOnTheMaps)
{
    struct Case {
        float dx, dy;  // camera - target
        int view_angle;
    };
    const Case cases[] = {
        {0, -100, 0}, {100, 0, 0}, {-100, 0, 320}, {0, 100, 640}, {100, -100, 1120}, {-100, -100, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx * 1000 + c.dy);
        scene3d().camera.target = {0, 0, 0};
        scene3d().camera.position = {c.dx, c.dy, 50};
        update_view();
        EXPECT_EQ(ship_state().view_angle, c.view_angle);
    }
    // The maps repeat every 256 texels: the place is kept in 16 bits.
    scene3d().camera.position = {-40000.7f, 100.2f, 50};
    update_view();
    EXPECT_EQ(ship_state().map_x, 25600 + 40000 - 65536);
    EXPECT_EQ(ship_state().map_y, 25500);
}

TEST_F(ShipSceneTest, LandscapeColumnsFillUpToTheirHighestTerrainAndSkyAbove)
{
    ShipState& s = ship_state();
    std::fill(s.colour_map.begin(), s.colour_map.end(), uint8_t{9});
    struct Case {
        int height, altitude;
        int sky_rows;  // rows 0 .. sky_rows - 1 are sky in every column
    };
    const Case cases[] = {
        {0, 2000, 61},    // the farthest ground reaches up to row 61: sky in rows 0 to 60
        {255, 0, 1},      // terrain over the top of the screen: up to row 1, the sky keeps row 0
        {0, 30170, 200},  // seen from high up, flat ground lies below the screen: all sky
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.altitude);
        std::fill(s.height_map.begin(), s.height_map.end(), static_cast<uint8_t>(c.height));
        s.altitude = c.altitude;
        s.view_angle = 77;
        draw_landscape();
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            for (int y = 0; y < SCREEN_HEIGHT; ++y) {
                const uint8_t expected = y < c.sky_rows ? SHIP_SKY_COLOUR : 9;
                ASSERT_EQ(work_at(x, y), expected) << x << "," << y;
            }
    }
}

TEST_F(ShipSceneTest, NearTerrainHidesLowerTerrainBehindIt)
{
    // Heights rise with distance along +x: each sample shows above the last; a tall wall near the viewer
    // hides everything behind it that is lower on the screen.
    ShipState& s = ship_state();
    s.altitude = 2200;
    s.view_angle = 160;  // the middle column looks along angle 0, +x on the maps
    s.map_x = 0;
    s.map_y = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            s.height_map[y * 256 + x] = x == 3 ? 200 : 0;
            s.colour_map[y * 256 + x] = x == 3 ? 5 : 9;
        }
    draw_landscape();
    // In the middle columns the wall at texel 3 covers rows from its top down to the ground in front of
    // it, and no colour 9 of the ground behind it shows above the wall.
    const int column = 160;
    int wall_top = -1;
    for (int y = 0; y < SCREEN_HEIGHT && wall_top < 0; ++y)
        if (work_at(column, y) == 5)
            wall_top = y;
    ASSERT_GT(wall_top, 0);
    for (int y = 0; y < wall_top; ++y)
        EXPECT_EQ(work_at(column, y), SHIP_SKY_COLOUR) << y;
    EXPECT_EQ(work_at(column, wall_top), work_at(column + 1, wall_top));
}

TEST_F(ShipSceneTest, TheLandscapeUsesTheCameraOfThePreviousFrame)
{
    stage_ticks = 300;  // the camera orbits in this tick
    update_view();
    const int view_before = ship_state().view_angle;
    post_tick();  // the frame takes one tick
    ship_frame();
    EXPECT_EQ(ship_state().view_angle, view_before);  // the landscape's view was taken before the move
    EXPECT_FLOAT_EQ(camera3d().position.x, scene3d().camera.position.x);  // the ship's view after it
    EXPECT_NE(scene3d().camera.position.x, CAMERA.x);
    update_view();
    EXPECT_NE(ship_state().view_angle, view_before);
}
