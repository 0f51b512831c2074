/*
 * Drives the ice scene frame by frame with chosen tick counts and checks how shapes, palette and
 * camera move through its stages. The tests and the scene share global state: the stage and its
 * ticks, the ice state, the loaded objects and camera, palette slot 8 and the display. SetUp gives
 * all tests the same starting point, and those that try several frame lengths call it again for
 * each one. Tests of later parts set the stage by hand.
 */
#include "scene_fixture.h"

#include "parts/ice_scene.h"
#include "runtime/random.h"

using namespace scene_test;

namespace {

class IceSceneTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ice_state() = IceState{};
        // The objects have to exist before they can be moved. Objects 0 to 9 are the small shapes,
        // 10 and 11 the large pair, and all twelve start at depth 1000.
        one_vertex_objects(12);
        for (int i = 0; i < 12; ++i)
            move_object(scene3d().objects[i], opening_vertices(), 0, 0, 1000);
        for (int i = 0; i < ICE_SMALL_SHAPES; ++i)
            ice_state().speeds[i] = {5, 6, 7};
        // The first component of each colour is 63, so the fade-in has to run through all 63 steps
        // before the display matches.
        for (int i = 0; i < 768; ++i)
            opening_part().palette_slots[8][i] = static_cast<uint8_t>(i % 3 == 0 ? 63 : i % 64);
        stage = ICE_FIRST_STAGE;
        stage_ticks = 0;
    }

    // Puts the fade-in count at its end, for tests that jump straight to a later stage.
    static void fade_in_done() { ice_state().fade_count = ICE_FADE_IN_TICKS; }
};

float z_of(int object) { return vertex_of(object).z; }

}  // namespace

TEST_F(IceSceneTest, TheTenSmallShapesFlyInOneAfterAnotherInOrder)
{
    for (int ticks_per_frame : {1, 7, 60}) {
        SCOPED_TRACE(ticks_per_frame);
        SetUp();
        std::vector<int> arrivals;  // objects in the order they started moving
        std::array<float, 12> z{};
        for (int i = 0; i < 12; ++i)
            z[i] = z_of(i);
        while (stage < 22) {
            advance_ice_scene(ticks_per_frame);
            // At a stage change two shapes can move in one frame; index order then lists the older
            // one first. A shape is added only when it differs from the last arrival, so one that
            // moved again later would appear twice and fail the comparison.
            for (int i = 0; i < 12; ++i)
                if (z_of(i) != z[i]) {
                    if (arrivals.empty() || arrivals.back() != i)
                        arrivals.push_back(i);
                    z[i] = z_of(i);
                }
        }
        EXPECT_EQ(arrivals, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(ice_state().flying, 10);
        // Each flies 10 a tick for the 100 ticks of its stage, give or take the tick of a stage change.
        for (int i = 0; i < ICE_SMALL_SHAPES; ++i) {
            EXPECT_GE(z_of(i), -10.0f) << i;
            EXPECT_LE(z_of(i), 10.0f) << i;
        }
        EXPECT_EQ(z_of(10), 1000.0f);
        EXPECT_EQ(z_of(11), 1000.0f);
    }
}

TEST_F(IceSceneTest, TheWorkingPaletteFadesInFromBlackOneStepATick)
{
    // Each split adds up to at least 64 ticks. In 0, 62, 2 the second frame stops one step short
    // of the full palette, and 5, 200 runs far past the end in one burst.
    const std::vector<std::vector<int>> splits = {
        std::vector<int>(64, 1), {10, 20, 34}, {0, 62, 2}, {64}, {5, 200},
    };
    for (const auto& frames : splits) {
        SetUp();
        display().fill(0);
        int ticks = 0;
        for (int t : frames) {
            advance_ice_scene(t);
            ticks += t;
            // One step a tick; the brightest components (63) arrive on the 63rd.
            if (ticks < 63) {
                EXPECT_NE(display(), opening_part().palette_slots[8]) << ticks;
            }
            if (ticks == 0) {
                EXPECT_EQ(display(), Palette{}) << "the first frame is still black";
            }
        }
        EXPECT_EQ(display(), opening_part().palette_slots[8]);
        EXPECT_EQ(ice_state().working, opening_part().palette_slots[8]);
    }
}

TEST_F(IceSceneTest, TheLastFadeStepsOncePerPassSoSlowFramesEndBrighter)
{
    struct Case {
        int ticks_per_frame;
        uint8_t left;  // of a component that was 63
    };
    // Fewer passes mean fewer steps: at 10 ticks a frame a component loses 8 of its 63, at 25 it
    // loses 3, and at 101 none.
    const Case cases[] = {{1, 0}, {10, 55}, {25, 60}, {101, 63}};
    for (const Case& c : cases) {
        SetUp();
        fade_in_done();
        opening_part().palette_slots[8].fill(63);
        stage = 28;
        int frames = 0;
        // The frame limit turns a scene that never reaches its end into a failed check instead of
        // an endless loop.
        while (stage < ICE_END_STAGE && frames < 1000) {
            advance_ice_scene(c.ticks_per_frame);
            ++frames;
        }
        EXPECT_EQ(stage, ICE_END_STAGE);
        EXPECT_EQ(opening_part().palette_slots[8][0], c.left) << c.ticks_per_frame;
        EXPECT_LE(z_of(10), 1000.0f - 1000.0f) << "the large pair flies on past the viewer";
    }
}

TEST_F(IceSceneTest, TheCameraCirclesTheGroupTwiceThenRisesAndSinksAgain)
{
    fade_in_done();
    LoadedCamera& camera = scene3d().camera;
    // The camera starts 100 to the side of its target, so it circles (10, 20) with radius 100.
    // After 128 ticks, 90 degrees, it should be at (10, 120), and after 256 at (-90, 20).
    camera.target = {10, 20, 0};
    camera.position = {110, 20, 50};
    stage = 22;
    struct Mark {
        int ticks;
        float x, y;
    };
    // 0.703125 degrees a tick, with pi taken as 3.1415: a quarter turn in 128 ticks, give or take.
    const Mark marks[] = {{128, 10, 120}, {128, -90, 20}, {256, 110, 20}, {512, 110, 20}};
    // The marks add up to 1,024 ticks, two full turns, in frames of 8.
    for (const Mark& m : marks) {
        for (int t = 0; t < m.ticks; t += 8)
            advance_ice_scene(8);
        EXPECT_NEAR(camera.position.x, m.x, 0.2f);
        EXPECT_NEAR(camera.position.y, m.y, 0.2f);
        EXPECT_EQ(camera.position.z, 50.0f);
    }
    EXPECT_EQ(stage, 22) << "the orbit ends at 1025";

    float highest = camera.position.y;
    while (stage < 28) {
        advance_ice_scene(3);
        highest = std::max(highest, camera.position.y);
    }
    // The expected top is 20 + 864 + 1 = 885, with 4 allowed either way because frames of 3 ticks
    // may not land on the exact peak.
    EXPECT_NEAR(highest, 20 + 3 * 288 + 1, 4);
    EXPECT_NEAR(camera.position.y, 20, 7) << "down again as far as it rose, give or take the clamps";
}

TEST_F(IceSceneTest, TheSetUpDrawsRepeatableSpeedsAndSetsEveryShapeBack)
{
    scene3d().camera.position = {0, 0, 0};
    seed_random(RANDOM_START_SEED);
    set_up_ice_scene();
    const auto first = ice_state().speeds;
    for (const IceSpeeds& v : first)
        for (float speed : {v.x, v.y, v.z}) {
            EXPECT_GE(speed, 5.0f);
            EXPECT_LE(speed, 14.0f);
        }
    EXPECT_EQ(scene3d().camera.position.y, 600.0f);
    EXPECT_EQ(ice_state().flying, 0);
    EXPECT_EQ(ice_state().fade_count, 0);

    // The same seed has to give the same speeds again, so the second set-up is compared with the
    // copy kept from the first.
    seed_random(RANDOM_START_SEED);
    set_up_ice_scene();
    for (int i = 0; i < ICE_SMALL_SHAPES; ++i)
        EXPECT_EQ(ice_state().speeds[i].x, first[i].x);
    free_shade_table_picture();
}
