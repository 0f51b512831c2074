#include "scene_fixture.h"

#include "parts/face_scene.h"

#include <cmath>

using namespace scene_test;

namespace {

class FaceSceneTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        face_state() = FaceState{};
        make_flesh_ramp();
        stage = FACE_STAGE;
        stage_ticks = 0;
        scene3d().camera.position = {100, -200, 30};
        scene3d().camera.target = {0, 0, 0};
        set_camera_target(0, 0, 0);
    }

    static bool all_entries(const Palette& palette, uint8_t value)
    {
        return std::all_of(palette.begin(), palette.end(), [&](uint8_t c) { return c == value; });
    }
};

}  // namespace

TEST_F(FaceSceneTest, TheFleshRampRisesToPinkWithAHighlightAtTheTop)
{
    struct Case {
        int entry;
        std::array<uint8_t, 3> colour;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},      {1, {0, 0, 0}},      {64, {14, 3, 4}},    {128, {28, 7, 8}},
        {192, {42, 11, 12}}, {240, {63, 34, 35}}, {250, {63, 39, 40}}, {255, {63, 40, 41}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry(opening_part().palette_slots[9], c.entry), c.colour) << c.entry;
    for (int i = 1; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_GE(opening_part().palette_slots[9][i * 3 + k], opening_part().palette_slots[9][(i - 1) * 3 + k]) << i;
}

TEST_F(FaceSceneTest, TheFaceFadesInOver64TicksAndTheMusicEndsTheScene)
{
    struct Frame {
        int ticks, song;
        int stage, stage_ticks;
        bool faded_in;
    };
    const Frame frames[] = {
        // One step a tick; the brightest components (63) arrive on the 63rd.
        {0, 2000, 29, 0, false},  {40, 2000, 29, 40, false}, {22, 2100, 29, 62, false},
        {6, 2176, 29, 68, true},  {1, 2177, 30, 69, true},   // the stage changes, stage_ticks goes on
    };
    for (const Frame& f : frames) {
        advance_face_scene(f.ticks, f.song);
        EXPECT_EQ(stage, f.stage) << f.song;
        EXPECT_EQ(stage_ticks, f.stage_ticks) << f.song;
        EXPECT_EQ(display() == opening_part().palette_slots[9], f.faded_in) << f.stage_ticks;
    }
}

TEST_F(FaceSceneTest, TheLightCirclesFourDegreesATickAndTheCameraWanders)
{
    advance_face_scene(0, 0);
    EXPECT_NEAR(light3d().vector.x, 100 + 250, 1e-3);
    EXPECT_NEAR(light3d().vector.z, 30, 1e-3);
    EXPECT_NEAR(camera3d().position.x, 100 + 95, 1e-3);
    EXPECT_NEAR(camera3d().position.y, -200 + 50, 1e-3);
    EXPECT_NEAR(camera3d().position.z, 30 + 25, 1e-3);

    // A frame without ticks leaves both where they are.
    const Vec3 camera = camera3d().position;
    advance_face_scene(0, 0);
    EXPECT_EQ(camera3d().position.x, camera.x);

    // The light is placed for stage_ticks before the frame's ticks count; 45 ticks make half a turn.
    advance_face_scene(45, 0);
    advance_face_scene(0, 0);
    EXPECT_NEAR(light3d().vector.x, 100 - 250, 0.1);
    EXPECT_NEAR(light3d().vector.y, -200, 1e-3);
    EXPECT_NEAR(std::abs(light3d().vector.z - 30), 0, 0.1);
}

TEST_F(FaceSceneTest, TheWashOutGoesToWhiteIn32TicksThenToBlackIn64)
{
    struct Case {
        std::vector<int> polls;
        int white_after;  // polls after which the display is all white; -1 never
        uint8_t end;      // every component at the end
    };
    const Case cases[] = {
        {std::vector<int>(96, 1), 32, 0},
        {{0, 16, 16, 32, 32}, 3, 0},
        // A burst across 32 keeps washing towards white, and the black phase then has fewer ticks.
        {{30, 5, 61}, 2, 2},
        {{96}, 1, 63},
    };
    for (const Case& c : cases) {
        SetUp();
        advance_face_scene(64, 0);
        face_state().shown.fill(63);
        face_state().fade_count = 0;
        int polls = 0;
        bool more = true;
        for (int ticks : c.polls) {
            ASSERT_TRUE(more);
            more = wash_out_step(ticks);
            ++polls;
            if (polls == c.white_after) {
                EXPECT_TRUE(all_entries(display(), 63)) << polls;
            }
        }
        EXPECT_FALSE(more);
        EXPECT_TRUE(all_entries(display(), c.end)) << static_cast<int>(display()[0]);
    }
}

TEST_F(FaceSceneTest, TheWashOutTakesThePostedTicks)
{
    for (int i = 0; i < WASH_OUT_TICKS; ++i)
        post_tick();
    wash_out();
    // One poll took all 96 in the white phase: the ramp ends white, and on show.
    EXPECT_TRUE(all_entries(opening_part().palette_slots[9], 63));
    EXPECT_TRUE(all_entries(display(), 63));
}
