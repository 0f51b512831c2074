#include "scene_fixture.h"

#include "parts/rubber_scene.h"
#include "runtime/random.h"

#include <map>
#include <set>
#include <utility>

using namespace scene_test;

namespace {

class RubberSceneTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        rubber_motion() = RubberMotion{};
        seed_random(RANDOM_START_SEED);
        stage = 5;
        stage_ticks = 0;
        opening_part().palette_slots[3].fill(20);
        opening_part().palette_slots[4].fill(63);
        opening_part().pictures.arn = filled_block(256, 256, 7).release();
    }
    void TearDown() override { opening_part().pictures.arn.reset(); }

    // A still mesh: no spin, no drift, at the given centre.
    static void hold_at(int x, int y)
    {
        RubberMotion& m = rubber_motion();
        m.spin = 0;
        m.vel_x = m.vel_y = 0;
        m.pos_x = x;
        m.pos_y = y;
    }
};

// Twice the signed area of a triangle of rest points.
int twice_area(const std::array<int, 3>& t)
{
    const RestPoint a = RUBBER_REST_MESH[t[0]], b = RUBBER_REST_MESH[t[1]], c = RUBBER_REST_MESH[t[2]];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}  // namespace

TEST_F(RubberSceneTest, TheMeshIsOneSheetWithoutFoldsOrGaps)
{
    // Every triangle turns the same way, every inner edge joins exactly two triangles running opposite
    // ways, and the sheet is a disc (points - edges + triangles = 1) that uses every point.
    std::map<std::pair<int, int>, int> directed;
    std::set<int> used;
    for (const auto& t : RUBBER_TRIANGLE_POINTS) {
        EXPECT_GT(twice_area(t), 0);
        for (int k = 0; k < 3; ++k) {
            ++directed[{t[k], t[(k + 1) % 3]}];
            used.insert(t[k]);
        }
    }
    std::set<std::pair<int, int>> edges;
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
        edges.insert(std::minmax(edge.first, edge.second));
    }
    EXPECT_EQ(RUBBER_POINTS - static_cast<int>(edges.size()) + RUBBER_TRIANGLES, 1);
    EXPECT_EQ(used.size(), static_cast<size_t>(RUBBER_POINTS));
}

TEST_F(RubberSceneTest, APointPushedPastAnEdgeSticksThereAndWorksTheOvershootOff)
{
    struct Case {
        const char* edge;
        int point;
        int push_x, push_y;      // centre that pushes the point past the edge
        int clamped_x, clamped_y;
        int offset_x, offset_y;  // the overshoot
        int back_x, back_y;      // centre well inside again
        int free_x, free_y;      // where the point belongs there
    };
    const Case cases[] = {
        {"left", 0, 20, 128, 0, 37, 28, 0, 200, 128, 152, 37},
        {"right", 13, 300, 128, 319, 91, -70, 0, 128, 128, 217, 91},
        {"top", 3, 128, 20, 124, 0, 0, 79, 128, 128, 124, 29},
        {"bottom", 38, 128, 100, 100, 178, 0, -20, 128, 50, 100, 148},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        rubber_motion() = RubberMotion{};
        hold_at(c.push_x, c.push_y);
        step_mesh();
        const LivePoint& p = rubber_motion().live[c.point];
        EXPECT_EQ(p.x, c.clamped_x);
        EXPECT_EQ(p.y, c.clamped_y);
        EXPECT_EQ(p.ox, c.offset_x);
        EXPECT_EQ(p.oy, c.offset_y);
        EXPECT_EQ(rubber_motion().screen[c.point].x, c.clamped_x);
        EXPECT_EQ(rubber_motion().screen[c.point].y, c.clamped_y);

        // Back inside, the point lags one pixel towards that edge while the offset runs down a tick at a time.
        hold_at(c.back_x, c.back_y);
        int owed = std::abs(c.offset_x + c.offset_y);
        int dx = c.offset_x > 0 ? -1 : c.offset_x < 0 ? 1 : 0;
        int dy = c.offset_y > 0 ? -1 : c.offset_y < 0 ? 1 : 0;
        for (int tick = 1; tick <= owed; ++tick) {
            step_mesh();
            ASSERT_EQ(p.x, c.free_x + dx) << tick;
            ASSERT_EQ(p.y, c.free_y + dy) << tick;
            ASSERT_EQ(std::abs(p.ox + p.oy), owed - tick);
        }
        step_mesh();
        EXPECT_EQ(p.x, c.free_x);
        EXPECT_EQ(p.y, c.free_y);
    }
}

TEST_F(RubberSceneTest, TheMeshNeverDrawsBelowItsRowsWhateverItsMotion)
{
    // Drift, bounces, both wobbles and the growth to twice the size: every point stays inside columns
    // 0..319 and rows 0..178, and the strip below is left alone.
    for (int tick = 0; tick < 4000; ++tick) {
        RubberMotion& m = rubber_motion();
        m.wobble_mode = tick < 1000 ? 0 : tick < 2000 ? 1 : 2;
        m.mesh_scale = 1.0f + static_cast<float>(tick) / 4000.0f;
        step_mesh();
        for (const LivePoint& p : m.live) {
            ASSERT_GE(p.x, 0);
            ASSERT_LE(p.x, RUBBER_RIGHT);
            ASSERT_GE(p.y, 0);
            ASSERT_LE(p.y, RUBBER_BOTTOM);
        }
        if (tick % 10 == 0) {
            clear_target(0);
            draw_mesh();
            for (int y = RUBBER_BOTTOM + 1; y < SCREEN_HEIGHT; ++y)
                for (int x = 0; x < SCREEN_WIDTH; ++x)
                    ASSERT_EQ(work_at(x, y), 0) << "tick " << tick << " at " << x << "," << y;
        }
    }
}

TEST_F(RubberSceneTest, EveryTickIsOneStepAndAFrameWithoutTicksStepsNothing)
{
    advance_rubber_picture(5, 100);
    EXPECT_EQ(rubber_motion().angle, 5);
    EXPECT_EQ(rubber_motion().pos_x, 165);
    EXPECT_EQ(stage_ticks, 5);

    const RubberMotion before = rubber_motion();
    // The wobble, the lights and the fade wait for a tick; the whole palette is still sent once past
    // song position 816.
    advance_rubber_picture(0, 817);
    const RubberMotion& after = rubber_motion();
    EXPECT_EQ(after.angle, before.angle);
    EXPECT_EQ(after.pos_x, before.pos_x);
    EXPECT_EQ(after.wobble_mode, 0);
    EXPECT_EQ(after.lights_out, 0);
    EXPECT_EQ(after.mesh_scale, 1.0f);
    EXPECT_EQ(stage_ticks, 5);
    for (int i = 0; i < RUBBER_POINTS; ++i)
        EXPECT_EQ(after.screen[i].x, before.screen[i].x);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].start, 0);
    EXPECT_EQ(sent()[0].end, 255);
}

TEST_F(RubberSceneTest, SixteenColoursGoDarkInOrderOnTheirSongPositions)
{
    display().fill(50);
    struct Frame {
        int ticks, song;
        int lights_out;  // after the frame
    };
    const Frame frames[] = {
        {3, 640, 0},   // not yet above the first threshold
        {1, 641, 1},   // colour 128
        {0, 700, 1},   // no tick, no test
        {1, 660, 12},  // a jump over eleven thresholds darkens them all in one tick, in order
        {2, 663, 13},  // one per threshold passed, however many ticks
        {1, 700, 16},
    };
    for (const Frame& f : frames)
        advance_rubber_picture(f.ticks, f.song);
    EXPECT_EQ(rubber_motion().lights_out, 16);

    ASSERT_EQ(sent().size(), 16u);
    for (int k = 0; k < RUBBER_LIGHTS; ++k) {
        EXPECT_EQ(sent()[k].start, 128 + 2 * k);
        EXPECT_EQ(sent()[k].end, 128 + 2 * k);
        EXPECT_EQ(entry(display(), 128 + 2 * k), (std::array<uint8_t, 3>{0, 0, 0}));
        EXPECT_EQ(entry(display(), 129 + 2 * k), (std::array<uint8_t, 3>{50, 50, 50}));
        // The last one also darkens them in the picture's palette, so that its fade keeps them dark.
        EXPECT_EQ(entry(opening_part().palette_slots[4], 128 + 2 * k), (std::array<uint8_t, 3>{0, 0, 0}));
    }
    EXPECT_EQ(entry(opening_part().palette_slots[4], 129), (std::array<uint8_t, 3>{63, 63, 63}));
}

TEST_F(RubberSceneTest, WobbleThenFadeAndGrowthThenTheEnd)
{
    struct Frame {
        int ticks, song;
        int wobble_mode, phase;
    };
    const Frame frames[] = {
        {1, 704, 0, 2},
        {1, 705, 1, 7},     // the stretch turns the phase 5 degrees a tick
        {70, 705, 1, 357},
        {1, 705, 1, 2},     // wraps
        {1, 769, 2, 4},     // the mirror-wobble 2 a tick
    };
    for (const Frame& f : frames) {
        advance_rubber_picture(f.ticks, f.song);
        EXPECT_EQ(rubber_motion().wobble_mode, f.wobble_mode) << f.song;
        EXPECT_EQ(rubber_motion().phase, f.phase) << f.song;
    }
    rubber_motion().wobble_mode = 0;
    advance_rubber_picture(1, 800);
    EXPECT_EQ(rubber_motion().wobble_mode, 2) << "both changes in one tick";

    // From 805 each tick grows the mesh and takes the picture's palette one step down.
    advance_rubber_picture(1, 804);
    EXPECT_EQ(rubber_motion().mesh_scale, 1.0f);
    advance_rubber_picture(40, 805);
    EXPECT_NEAR(rubber_motion().mesh_scale, 1.8f, 1e-4);
    EXPECT_EQ(entry(opening_part().palette_slots[4], 200), (std::array<uint8_t, 3>{23, 23, 23}));
    EXPECT_EQ(entry(display(), 200), (std::array<uint8_t, 3>{23, 23, 23}));
    EXPECT_LT(stage, 7);

    advance_rubber_picture(24, 820);
    EXPECT_EQ(entry(display(), 200), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_LT(stage, 7);
    advance_rubber_picture(3, 821);
    EXPECT_EQ(stage, 7);
    EXPECT_EQ(stage_ticks, 3) << "stage 7 from the first of the three ticks";
}

TEST_F(RubberSceneTest, TheMeshBouncesOffTheSidesWithARandomSpin)
{
    struct Case {
        int pos_x, pos_y, vel_x, vel_y;
        int new_vel_x, new_vel_y;
        int spin_low, spin_high;
    };
    const Case cases[] = {
        {20, 100, -1, 1, 1, 1, 2, 4},     // past the left side: right, spinning 2..4 a tick
        {300, 100, 1, 1, -1, 1, -4, -2},  // past the right side: left, spinning the other way
        {100, 20, 1, -1, 1, 1, 1, 1},     // the top and bottom leave the spin alone
        {100, 179, 1, 1, 1, -1, 1, 1},
        {100, 100, -1, -1, -1, -1, 1, 1},
    };
    for (const Case& c : cases) {
        rubber_motion() = RubberMotion{};
        RubberMotion& m = rubber_motion();
        m.pos_x = c.pos_x;
        m.pos_y = c.pos_y;
        m.vel_x = c.vel_x;
        m.vel_y = c.vel_y;
        step_mesh();
        EXPECT_EQ(m.vel_x, c.new_vel_x) << c.pos_x << "," << c.pos_y;
        EXPECT_EQ(m.vel_y, c.new_vel_y) << c.pos_x << "," << c.pos_y;
        EXPECT_GE(m.spin, c.spin_low);
        EXPECT_LE(m.spin, c.spin_high);
    }
}

// A damaged "arn.gif" loads as no picture: the scene goes on with its mesh undrawn.
TEST_F(RubberSceneTest, APictureThatDidNotLoadLeavesTheMeshUndrawn)
{
    opening_part().pictures.arn = nullptr;
    clear_target(9);
    draw_mesh();
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            ASSERT_EQ(work_at(x, y), 9) << x << ", " << y;
}
