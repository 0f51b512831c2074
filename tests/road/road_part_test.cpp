// The road part with the forged data under the virtual clock, frame by frame, as the windowed program
// runs it: the ground's pace, the credits' order and timing, the finale's fade of picture and music, the
// wing beat and the camera, and golden hashes of a few frames.
#include "engine3d/objects.h"
#include "engine3d/scene.h"
#include "formats/library.h"
#include "parts/road_part.h"
#include "platform/clock.h"
#include "platform/show_constants.h"
#include "runtime/frame_lock.h"
#include "runtime/frame_pacing.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/shown_colours.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>

namespace {

constexpr uint32_t GROUND_STEP = 13107200;  // 3.125 texels in 10.22 fixed point

uint8_t g_screen[SCREEN_WIDTH * SCREEN_HEIGHT];
Palette g_palette_on_show{};

void capture_palette(int start, int end, const Palette& palette)
{
    copy_shown_entries(g_palette_on_show, start, end, palette);
}

// FNV-1a over the colours on show, pixel by pixel.
uint64_t shown_hash()
{
    return shown_colours_hash(g_screen, g_palette_on_show);
}

bool palette_black(const Palette& palette)
{
    for (uint8_t component : palette)
        if (component != 0)
            return false;
    return true;
}

struct RoadFrame {
    uint64_t ms;
    int stage_ticks;
    uint32_t base_u, base_v;
    int pairs_shown;
    int line_index;
    bool last_pair_gone;
    int32_t fade_level;
    int volume;
    bool black;
    bool overlay_clear;  // the credits overlay shows nothing
    uint64_t hash;
};

struct RoadRun {
    std::vector<RoadFrame> frames;
    bool returned = false;
    Palette palette_after_set_up{};
};

// The windowed program's start without a window, the music started as the opening part would.
void start_program()
{
    static const bool started = [] {
        if (chdir(forged_data_dir().c_str()) != 0)
            ADD_FAILURE() << "no forged data at " << forged_data_dir();
        use_virtual_clock();
        create_frame_lock();
        init_graphics(g_screen, SCREEN_WIDTH, SCREEN_HEIGHT, VIDEO_WINDOWED);
        set_palette_hook(capture_palette);
        set_show_program(SHOW_WINDOWED);
        start_sound();
        return true;
    }();
    (void)started;
}

bool overlay_clear()
{
    const Block* overlay = road_part().credits.overlay;
    return std::all_of(overlay->pixels(), overlay->pixels() + overlay->width * overlay->height,
                       [](uint8_t pixel) { return pixel == 0; });
}

// The whole road part, observed after every frame. The screen holds what the part before left there.
RoadRun run_whole_part()
{
    RoadRun r;
    start_program();
    reset_draw_target();
    clear_target(7);
    set_frame_observer([&r] {
            const RoadPart& road = road_part();
            r.frames.push_back({clock_now_ms(), stage_ticks, road.base_u, road.base_v, road.credits.pairs_shown,
                                road.credits.line_index, road.credits.last_pair_gone, road.fade_level,
                                SDIGetVolume(), palette_black(g_palette_on_show), overlay_clear(), shown_hash()});
        });
    run_road_part();
    set_frame_observer({});
    r.returned = true;
    return r;
}

// The ground moves three and an eighth texels every frame, along u only.
void check_ground_pace(const RoadRun& run)
{
    const auto& frames = run.frames;
    ASSERT_GT(frames.size(), 1000u);
    EXPECT_EQ(frames[0].base_u, GROUND_START_U - GROUND_STEP);
    for (size_t i = 1; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i - 1].base_u - frames[i].base_u, GROUND_STEP) << "frame " << i;
        ASSERT_EQ(frames[i].base_v, GROUND_START_V) << "frame " << i;
    }
}

// Each credits pair comes once, in order, the first after one phase; the part starts from a clear overlay,
// not from what the part before left on the screen.
void check_credits(const RoadRun& run)
{
    const auto& frames = run.frames;
    std::vector<const RoadFrame*> firsts;  // the frame in which each pair is drawn
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].pairs_shown != (i == 0 ? 0 : frames[i - 1].pairs_shown))
            firsts.push_back(&frames[i]);
        if (frames[i].pairs_shown == 0)
            ASSERT_TRUE(frames[i].overlay_clear) << "frame " << i << " shows the old screen through the overlay";
    }
    // 25 pairs, and none after the last.
    ASSERT_EQ(firsts.size(), 25u);
    for (size_t k = 0; k < firsts.size(); ++k) {
        EXPECT_EQ(firsts[k]->pairs_shown, static_cast<int>(k) + 1);
        EXPECT_EQ(firsts[k]->line_index, static_cast<int>((2 * k + 2) % CREDITS_LINES));
        // Pair k is drawn as phase 2k + 1 begins: 677 steps of four a tick each phase.
        const double due = (2 * k + 1) * (CREDITS_PHASE_LAST_STEP + 1) / 4.0;
        EXPECT_GE(firsts[k]->stage_ticks, due) << "pair " << k;
        EXPECT_LT(firsts[k]->stage_ticks, due + 8) << "pair " << k;
    }
}

// Once the last pair has gone, the picture and the music fade and the part returns.
void check_finale(const RoadRun& run)
{
    ASSERT_TRUE(run.returned);
    const auto& frames = run.frames;
    size_t fade_start = frames.size();
    for (size_t i = 0; i < frames.size(); ++i) {
        if (fade_start == frames.size() && frames[i].fade_level < FADE_START_LEVEL)
            fade_start = i;
        if (!frames[i].last_pair_gone) {
            ASSERT_EQ(frames[i].fade_level, FADE_START_LEVEL) << "frame " << i;
            ASSERT_EQ(frames[i].volume, ROAD_VOLUME) << "frame " << i;
            ASSERT_FALSE(frames[i].black) << "frame " << i;
        }
    }
    ASSERT_LT(fade_start, frames.size());
    EXPECT_TRUE(frames[fade_start - 1].last_pair_gone || frames[fade_start].last_pair_gone);
    // No pair comes back while the picture fades: the overlay stays clear to the end.
    for (size_t i = fade_start - 1; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].pairs_shown, 25) << "frame " << i;
        ASSERT_TRUE(frames[i].overlay_clear) << "frame " << i;
    }
    // Four ticks a step, 64 steps: four seconds from the first darker frame to black.
    const int fade_ticks = frames.back().stage_ticks - frames[fade_start].stage_ticks;
    EXPECT_GE(fade_ticks, 248);
    EXPECT_LE(fade_ticks, 260);
    for (size_t i = fade_start + 1; i < frames.size(); ++i) {
        EXPECT_LE(frames[i].fade_level, frames[i - 1].fade_level);
        EXPECT_LE(frames[i].volume, frames[i - 1].volume);
    }
    EXPECT_LE(frames.back().fade_level, 0);
    EXPECT_EQ(frames.back().volume, 0);
    EXPECT_TRUE(frames.back().black);
    EXPECT_FALSE(frames[frames.size() / 2].black);
    // 51 phases of the credits and the fade: about 139 seconds.
    const double seconds = (frames.back().ms - frames.front().ms) / 1000.0;
    EXPECT_NEAR(seconds, (51 * 677 / 4.0 + 256) / 64.0, 1.0);
}

struct Golden {
    int stage_ticks;  // the first frame at or after this
    const char* what;
    uint64_t hash;
};

const Golden GOLDEN[] = {
    {0, "the ground and the gull under a clear overlay", 0x683eee387b1a9340ull},
    {400, "the first pair dissolved in", 0x0428fbcf773892c6ull},
    {2000, "the camera swung round", 0xb718ab3a2634acecull},
    {8400, "\"Thank you\" / \"for watching\"", 0xba7521f1ec518ad5ull},
    {8750, "fading out, no pair over it", 0x49b106509875eb8bull},
};

// Golden frames: when a change of picture is meant, run with KESTLE_PRINT_GOLDEN=1, look at the part's
// frames (kestle-record), and paste the table it prints.
void check_golden(const RoadRun& run)
{
    const auto& frames = run.frames;
    const bool print = std::getenv("KESTLE_PRINT_GOLDEN") != nullptr;
    for (const Golden& g : GOLDEN) {
        auto at = std::find_if(frames.begin(), frames.end(), [&](const RoadFrame& f) { return f.stage_ticks >= g.stage_ticks; });
        ASSERT_NE(at, frames.end()) << g.what;
        if (print)
            std::printf("    {%d, \"%s\", 0x%016" PRIx64 "ull},\n", g.stage_ticks, g.what, at->hash);
        else
            EXPECT_EQ(at->hash, g.hash) << "the frame at stage tick " << g.stage_ticks << " (" << g.what << ") has changed";
    }
}

// One run of the whole part (it takes 139 seconds of show) serves every check.
TEST(RoadPart, FrameByFrameFromItsSetUpToTheEndOfItsFade)
{
    const RoadRun run = run_whole_part();
    {
        SCOPED_TRACE("the ground's pace");
        check_ground_pace(run);
    }
    {
        SCOPED_TRACE("the credits");
        check_credits(run);
    }
    {
        SCOPED_TRACE("the finale");
        check_finale(run);
    }
    {
        SCOPED_TRACE("golden frames");
        check_golden(run);
    }
}

struct Snapshot {
    Vec3 camera;
    std::vector<Vertex3D> halves;
    int counter;
    int stage_ticks;
    uint32_t base_u;
    std::vector<uint8_t> overlay;
};

Snapshot snapshot()
{
    Snapshot s{camera3d().position, {}, road_part().credits.counter, stage_ticks, road_part().base_u, {}};
    const Object3D& first = scene3d().objects[0];
    const Object3D& second = scene3d().objects[1];
    s.halves.assign(road_part().vertices.begin() + first.first_vertex,
                    road_part().vertices.begin() + second.first_vertex + second.vertex_count);
    const Block* overlay = road_part().credits.overlay;
    s.overlay.assign(overlay->pixels(), overlay->pixels() + overlay->width * overlay->height);
    return s;
}

TEST(RoadPart, WithoutTicksOnlyTheGroundMovesAndTheWingsBeatAboutTheBack)
{
    start_program();
    set_up_road_part();
    for (int i = 0; i < 437; ++i)
        post_tick();
    draw_road_frame();
    const Snapshot before = snapshot();
    EXPECT_EQ(before.stage_ticks, 437);
    reset_ticks();
    draw_road_frame();
    const Snapshot after = snapshot();
    EXPECT_EQ(after.base_u, before.base_u - GROUND_STEP);
    EXPECT_EQ(after.stage_ticks, before.stage_ticks);
    EXPECT_EQ(after.counter, before.counter);
    EXPECT_EQ(after.overlay, before.overlay);
    EXPECT_FLOAT_EQ(after.camera.x, before.camera.x);
    EXPECT_FLOAT_EQ(after.camera.y, before.camera.y);
    EXPECT_FLOAT_EQ(after.camera.z, before.camera.z);
    ASSERT_EQ(after.halves.size(), before.halves.size());
    for (size_t i = 0; i < after.halves.size(); ++i) {
        ASSERT_EQ(after.halves[i].x, before.halves[i].x) << i;
        ASSERT_EQ(after.halves[i].z, before.halves[i].z) << i;
    }
    // Each half is its saved copy turned about its pivot, the right half by the wing angle, the left by
    // its opposite: the beat does not build up from frame to frame.
    const float f = wing_angle(stage_ticks);
    EXPECT_GT(std::fabs(f), 1.0f);
    int vertex_at = road_part().saved_first_vertex;
    for (int half = 0; half < 2; ++half) {
        const Object3D& o = scene3d().objects[half];
        for (int k = 0; k < o.vertex_count; ++k) {
            const Vertex3D& saved = road_part().vertices[static_cast<size_t>(vertex_at + k)];
            float x = saved.x, y = saved.y, z = saved.z;
            rotate_point(x, y, z, 0, half == 1 ? f : -f, 0, o.position.x, o.position.y, o.position.z);
            const Vertex3D& now = road_part().vertices[static_cast<size_t>(o.first_vertex + k)];
            ASSERT_NEAR(now.x, x, 1e-3f) << "half " << half << " vertex " << k;
            ASSERT_NEAR(now.z, z, 1e-3f) << "half " << half << " vertex " << k;
        }
        vertex_at += o.vertex_count;
    }
    // The two halves are mirror images: their pivots lie on the centre line, the wing tips level.
    EXPECT_FLOAT_EQ(scene3d().objects[0].position.x, 0);
    EXPECT_FLOAT_EQ(scene3d().objects[1].position.x, 0);
    tear_down_road_part();
}

}  // namespace
