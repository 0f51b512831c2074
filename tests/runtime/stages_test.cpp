#include "runtime/stages.h"

#include "runtime/tick_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A scene shaped like the title scene's second stage and the globe scene: two windows that touch, the
// second clamped one past its end, then idle time; the stage moves on by ticks at 300.
struct Scene {
    int spin = 0;  // ticks given to the first window's effect
    int fade = 0;  // ticks given to the second
    int fade_calls = 0;
};

void update(Scene& scene, int ticks)
{
    run_stage_passes(ticks, [&](StagePass& pass) {
        if (stage == 1) {
            stage_window(pass, -1, 230, 231, [&](int n) { scene.spin += n; });
            stage_window(pass, 230, 294, 295, [&](int n) {
                scene.fade += n;
                ++scene.fade_calls;
            });
        }
        advance_stage(stage_ticks > 300, 2);
    });
}

struct StageSchemeTest : testing::Test {
    void SetUp() override { start_stage(1); }
};

TEST_F(StageSchemeTest, ABurstEndsWhereTheSameTicksOneByOneWould)
{
    // stage_ticks and stage always end alike. The effects differ only at clamps past a window's end:
    // one tick at a time, stage_ticks 230 lies in neither open window and is idle, while a burst
    // carries the first window to its clamp 231 (so a 64-step fade makes 63 steps tick by tick).
    struct Case {
        int ticks;
        int spin_by_one, fade_by_one, spin_at_once, fade_at_once;
    };
    const Case cases[] = {
        {1, 1, 0, 1, 0},       {7, 7, 0, 7, 0},         {230, 230, 0, 230, 0}, {231, 230, 0, 231, 0},
        {232, 230, 1, 231, 1}, {295, 230, 63, 231, 64}, {301, 230, 63, 231, 64}, {400, 230, 63, 231, 64},
    };
    for (const Case& c : cases) {
        Scene by_one;
        start_stage(1);
        for (int i = 0; i < c.ticks; ++i)
            update(by_one, 1);
        int stage_by_one = stage;
        int ticks_by_one = stage_ticks;

        Scene at_once;
        start_stage(1);
        update(at_once, c.ticks);
        EXPECT_EQ(stage, stage_by_one) << c.ticks;
        EXPECT_EQ(stage_ticks, ticks_by_one) << c.ticks;
        EXPECT_EQ(by_one.spin, c.spin_by_one) << c.ticks;
        EXPECT_EQ(by_one.fade, c.fade_by_one) << c.ticks;
        EXPECT_EQ(at_once.spin, c.spin_at_once) << c.ticks;
        EXPECT_EQ(at_once.fade, c.fade_at_once) << c.ticks;
    }
}

TEST_F(StageSchemeTest, AClampedWindowHandsTheRestOnWithinTheSameCall)
{
    struct Case {
        int start;
        int ticks;
        int spin, fade, end;
    };
    const Case cases[] = {
        {229, 5, 2, 3, 234},    // 229 -> clamp 231 (one past the window), the fade window takes 3
        {293, 5, 0, 2, 298},    // the fade stops at its clamp 295; three idle ticks follow
        {0, 300, 231, 64, 300}, // both windows whole, then 5 idle ticks
    };
    for (const Case& c : cases) {
        Scene scene;
        start_stage(1);
        stage_ticks = c.start;
        update(scene, c.ticks);
        EXPECT_EQ(scene.spin, c.spin) << c.start;
        EXPECT_EQ(scene.fade, c.fade) << c.start;
        EXPECT_EQ(stage_ticks, c.end) << c.start;
    }
}

TEST_F(StageSchemeTest, ACallWithoutTicksStillMakesOnePass)
{
    Scene scene;
    stage_ticks = 100;  // inside the first window: it runs with 0 ticks and time stands
    update(scene, 0);
    EXPECT_EQ(stage_ticks, 100);
    EXPECT_EQ(scene.spin, 0);

    stage_ticks = 240;  // the second window's effect still runs, with 0 ticks
    update(scene, 0);
    EXPECT_EQ(scene.fade_calls, 1);
    EXPECT_EQ(stage_ticks, 240);

    stage_ticks = 295;  // between windows: exactly one idle tick
    update(scene, 0);
    EXPECT_EQ(stage_ticks, 296);
}

// Two fixed-length stages in a row, as a timeline of stage blocks runs them: stage 1 lasts 10 ticks, stage
// 2 lasts 5, and a block that finds its stage at the end hands over to the next within the same pass.
struct Blocks {
    int first = 0, second = 0;  // ticks given to each block's effect
    int handed_over = 0;        // times the first stage ended
};

void update_blocks(Blocks& blocks, int ticks)
{
    run_stage_passes(ticks, [&](StagePass& pass) {
        if (stage == 1 && !stage_block(pass, 10, [&](int n) { blocks.first += n; }))
            ++blocks.handed_over;
        if (stage == 2)
            stage_block(pass, 5, [&](int n) { blocks.second += n; });
    });
}

TEST_F(StageSchemeTest, AStageBlockRunsToOnePastItsEndThenMovesTheStageOnWithoutATick)
{
    struct Case {
        int ticks;
        int first, second, stage, stage_ticks;
    };
    const Case cases[] = {
        {10, 10, 0, 1, 10},  // at its end; the next pass moves on
        {11, 11, 0, 1, 11},  // clamped one past the end
        {12, 11, 1, 2, 1},   // the pass that moves on takes no tick: the second block takes it
        {17, 11, 6, 2, 6},   // the second block's clamp
        {18, 11, 6, 3, 1},   // past the timeline: stage 3 counts idle ticks
    };
    for (const Case& c : cases) {
        Blocks blocks;
        start_stage(1);
        update_blocks(blocks, c.ticks);
        EXPECT_EQ(blocks.first, c.first) << c.ticks;
        EXPECT_EQ(blocks.second, c.second) << c.ticks;
        EXPECT_EQ(blocks.handed_over, stage > 1 ? 1 : 0) << c.ticks;
        EXPECT_EQ(stage, c.stage) << c.ticks;
        EXPECT_EQ(stage_ticks, c.stage_ticks) << c.ticks;
    }
}

TEST_F(StageSchemeTest, TakeAllUsesEveryTickLeftAndRunsEvenWithNone)
{
    for (int ticks : {0, 1, 9}) {
        start_stage(1);
        int given = -1;
        run_stage_passes(ticks, [&](StagePass& pass) { take_all(pass, [&](int n) { given = n; }); });
        EXPECT_EQ(given, ticks);
        EXPECT_EQ(stage_ticks, ticks) << "a busy pass: no idle tick is added";
    }
}

TEST_F(StageSchemeTest, StagesOnlyMoveForward)
{
    stage = 3;
    stage_ticks = 17;
    EXPECT_FALSE(advance_stage(true, 2));
    EXPECT_FALSE(advance_stage(true, 3));
    EXPECT_EQ(stage, 3);
    EXPECT_EQ(stage_ticks, 17);
    EXPECT_FALSE(advance_stage(false, 4));
    EXPECT_TRUE(advance_stage(true, 4));
    EXPECT_EQ(stage, 4);
    EXPECT_EQ(stage_ticks, 0);
}

TEST_F(StageSchemeTest, StartingAStageDropsTheTicksPostedWhileLoading)
{
    post_tick();
    post_tick();
    stage = 9;
    stage_ticks = 50;
    start_stage(3);
    EXPECT_EQ(stage, 3);
    EXPECT_EQ(stage_ticks, 0);
    EXPECT_EQ(take_ticks(), 0);
}

}  // namespace
