#include "planet_fixture.h"

#include "parts/globe_scene.h"
#include "platform/show_constants.h"
#include "runtime/random.h"

#include <cmath>

using namespace planet_test;

namespace {

constexpr Vec3 START = {1200, -300, 150};
constexpr Vec3 TARGET = {10, 20, 30};

class GlobeSceneTest : public PlanetTest {
protected:
    void SetUp() override
    {
        PlanetTest::SetUp();
        scene3d().camera.position = START;
        scene3d().camera.target = TARGET;
    }

    static Vec3 camera() { return scene3d().camera.position; }

    // Runs the updater with frames of `ticks` ticks each until the scene ends; the ticks used.
    static int run_to_end(int ticks)
    {
        int used = 0;
        while (stage == 0) {
            advance_globe_scene(ticks);
            used += ticks;
        }
        return used;
    }
};

void expect_near(const Vec3& actual, const Vec3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// (p, q) turned by `degrees` about (tp, tq), as the scene turns the camera.
std::pair<double, double> turned(double p, double q, double tp, double tq, double degrees)
{
    const double a = degrees * SHOW_PI / 180;
    return {tp + std::cos(a) * (p - tp) - std::sin(a) * (q - tq), tq + std::sin(a) * (p - tp) + std::cos(a) * (q - tq)};
}

}  // namespace

TEST_F(GlobeSceneTest, LastsItsTicksPlusOneIdleTickWhateverTheFrameRate)
{
    // With one tick a frame every window boundary is an idle tick; bursts clamp at each window's end and
    // hand the rest on, so the scene takes the same ticks at any frame rate.
    EXPECT_EQ(run_to_end(1), 2192);
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(stage_ticks, 2192);

    for (int burst : {3, 10, 64}) {
        SCOPED_TRACE(burst);
        SetUp();
        const int used = run_to_end(burst);
        EXPECT_GE(used, 2192);
        EXPECT_LT(used, 2192 + burst);
        EXPECT_GE(stage, 1);  // idle passes after 2190 in one call each move the stage on
    }
}

TEST_F(GlobeSceneTest, EachWindowMovesTheCameraItsWay)
{
    struct Case {
        int at;  // stage_ticks inside the window
        Vec3 expected;  // after one tick
    };
    const auto [xy_fast_x, xy_fast_y] = turned(START.x, START.y, TARGET.x, TARGET.y, -0.705);
    const auto [xy_slow_x, xy_slow_y] = turned(START.x, START.y, TARGET.x, TARGET.y, -0.225);
    const auto [zy_fast_z, zy_fast_y] = turned(START.z, START.y, TARGET.z, TARGET.y, -0.71);
    const auto [zy_slow_z, zy_slow_y] = turned(START.z, START.y, TARGET.z, TARGET.y, -0.45);
    const Case cases[] = {
        {0, {START.x - 2.5f, START.y, START.z}},
        {799, {START.x - 2.5f, START.y, START.z}},
        {801, {float(xy_fast_x), float(xy_fast_y), START.z}},
        {1011, {float(xy_slow_x), float(xy_slow_y), START.z}},
        {1211, {START.x, float(zy_fast_y), float(zy_fast_z)}},
        {1591, {START.x, float(zy_slow_y), float(zy_slow_z)}},
        {1791, {START.x, START.y + 5, START.z}},
        // Between the windows the tick is idle.
        {800, START}, {1010, START}, {1210, START}, {1590, START}, {1790, START}, {2190, START},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        SetUp();
        stage_ticks = c.at;
        advance_globe_scene(1);
        expect_near(camera(), c.expected, 0.01f);
        EXPECT_EQ(stage_ticks, c.at + 1);
        EXPECT_EQ(stage, 0);
    }
}

TEST_F(GlobeSceneTest, TicksOfOneFrameAreSpentAcrossWindowsAndNoneStillMakesAPass)
{
    struct Case {
        int at, ticks;
        int stage_ticks_after;
        float x_moved;  // camera x change in the cruise window
    };
    const Case cases[] = {
        {0, 0, 0, 0},         // a frame without ticks leaves a running window where it is
        {800, 0, 801, 0},     // between windows it still counts one idle tick
        {795, 10, 805, -15},  // six ticks up to the clamp point 801, four into the first turn
        {10, 10, 20, -25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        SetUp();
        stage_ticks = c.at;
        advance_globe_scene(c.ticks);
        EXPECT_EQ(stage_ticks, c.stage_ticks_after);
        if (c.at + c.ticks <= 801) {
            EXPECT_FLOAT_EQ(camera().x - START.x, c.x_moved);
        }
    }
}

TEST_F(GlobeSceneTest, TheLast90TicksFadeThePartPaletteToBlack)
{
    struct Case {
        int at, ticks;
        uint8_t level;  // every component of the part palette and the display afterwards
    };
    const Case cases[] = {
        {2099, 1, 63},  // no fade up to stage_ticks 2100
        {2100, 1, 63},
        {2099, 5, 63},  // the test is on stage_ticks before the ticks are added
        {2101, 1, 62},
        {2101, 10, 53},
        {2101, 90, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at * 100 + c.ticks);
        SetUp();
        planet_scan().palette.fill(63);
        display().fill(63);
        stage_ticks = c.at;
        advance_globe_scene(c.ticks);
        EXPECT_EQ(entry(planet_scan().palette, 77), (std::array<uint8_t, 3>{c.level, c.level, c.level}));
        EXPECT_EQ(display(), planet_scan().palette);
    }
}

TEST_F(GlobeSceneTest, StarsLieOnTheirSphereFromTwoDrawsEachAndTheEarthIsDueSouth)
{
    seed_random(RANDOM_START_SEED);
    place_stars();
    const std::array<StarPoint, STAR_POINTS> stars = star_points();
    seed_random(RANDOM_START_SEED);
    const int first = random_integer();
    const int second = random_integer();
    const double a = (first % 360) * SHOW_PI / 180, b = (second % 360) * SHOW_PI / 180;
    EXPECT_NEAR(stars[0].position.x, 80000 * std::cos(a) * std::cos(b), 0.05);
    EXPECT_NEAR(stars[0].position.y, 80000 * std::sin(a) * std::cos(b), 0.05);
    EXPECT_NEAR(stars[0].position.z, 80000 * std::sin(b), 0.05);
    for (const StarPoint& s : stars) {
        const Vec3& p = s.position;
        EXPECT_NEAR(std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z), 80000, 0.1);
        EXPECT_FLOAT_EQ(s.normal.x, p.x * 1.25e-5f);
        EXPECT_FLOAT_EQ(s.normal.z, p.z * 1.25e-5f);
    }
    expect_near(stars[EARTH_POINT].position, {0, -80000, 0}, 12);
}

TEST_F(GlobeSceneTest, StarsBehindTheViewerFacingAwayOrFarOffScreenAreNotDrawn)
{
    // The camera at the origin looks along +y: screen x follows world x, screen y follows -z.
    camera3d().fov = 90;
    set_camera_position(0, 0, 0);
    set_camera_target(0, 1000, 0);
    update_camera();
    const float f = camera3d().focal;
    auto star = [](float x, float y, float z, Vec3 normal) { return StarPoint{{x, y, z}, normal}; };
    std::array<StarPoint, STAR_POINTS>& stars = star_points();
    stars.fill(star(0, -50000, 0, {0, -1, 0}));  // behind the viewer
    stars[0] = star(0, 80000, 0, {0, 1, 0});       // straight ahead: the screen's centre
    stars[1] = star(100, 80000, 0, {0, -1, 0});    // its side faces the viewer
    // Projects to x = 65536 + 100: in 16 bits it would land at column 100.
    stars[2] = star(65476.0f * 1000 / f, 1000, 0, {1, 0, 0});
    stars[3] = star(1e9f, 1, 0, {1, 0, 0});  // beyond any integer
    stars[EARTH_POINT] = star(-150.0f * 1000 / f, 1000, 0, {0, 1, 0});  // screen (10, 100)

    BlockPtr earth(new_block(2 * EARTH_HALF_SIZE + 1, 2 * EARTH_HALF_SIZE + 1));
    std::fill_n(earth->pixels(), earth->width * earth->height, uint8_t{5});
    earth->pixels()[0] = 0;  // transparent
    planet_scan().earth = earth.release();
    draw_stars();
    planet_scan().earth.reset();

    int stars_drawn = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            stars_drawn += work_at(x, y) == STAR_COLOUR;
    EXPECT_EQ(stars_drawn, 1);
    EXPECT_EQ(work_at(160, 100), STAR_COLOUR);
    // The Earth's picture is centred on its point and cut at the screen's left edge.
    EXPECT_EQ(work_at(0, 100), 5);
    EXPECT_EQ(work_at(10 + 97, 100), 5);
    EXPECT_EQ(work_at(10 + 98, 100), 0);
    EXPECT_EQ(work_at(50, 100 - 97), 5);
    EXPECT_EQ(work_at(50, 100 - 98), 0);
}
