// The title and logo scenes of the opening part, run with the forged data under the virtual clock: the
// timing script as a viewer would check it, frame by frame, on the screen, the palette on show and the
// scene's objects.
#include "engine3d/scene.h"
#include "formats/library.h"
#include "parts/cues.h"
#include "parts/opening_part.h"
#include "parts/opening_state.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "runtime/frame_lock.h"
#include "runtime/frame_pacing.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "tests/parts/show_support.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

#include <gtest/gtest.h>
#include <numbers>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int TITLE_OBJECTS = 4;

uint8_t g_screen[320 * 200];
Palette g_palette_on_show{};

void capture_palette(int start, int end, const Palette& palette)
{
    std::memcpy(&g_palette_on_show[start * 3], &palette[start * 3], static_cast<size_t>(end - start + 1) * 3);
}

enum class Scene { title, logo };

// The state after one frame, as the frame observer sees it.
struct ShowFrame {
    Scene scene;
    uint64_t ms;
    int stage;
    int stage_ticks;
    MusicPosition position;
    std::array<Vec3, TITLE_OBJECTS> positions;  // object positions (the logo scene has object 0 only)
    std::array<Vec3, TITLE_OBJECTS> vertices;   // each object's first vertex
    int zoom;
    Palette palette;
    bool presents_shown;  // "presents.gif" at (28, 164) on the screen
    bool kesrend_shown;   // the screen is "kesrend.gif"
};

struct OpeningRun {
    Palette presents_colours{};  // slots 0 to 2 as loaded
    Palette green_colours{};
    Palette kesrend_colours{};
    std::array<Vec3, TITLE_OBJECTS> title_positions{};
    std::array<Vec3, TITLE_OBJECTS> title_vertices{};
    Vec3 logo_position{};
    std::vector<ShowFrame> frames;

    std::vector<const ShowFrame*> of(Scene scene) const
    {
        std::vector<const ShowFrame*> selected;
        for (const ShowFrame& f : frames)
            if (f.scene == scene)
                selected.push_back(&f);
        return selected;
    }
};

bool block_on_screen(const Block* block, int x0, int y0)
{
    for (int y = 0; y < block->height; ++y)
        if (std::memcmp(g_screen + (y0 + y) * 320 + x0, block->pixels() + y * block->width, block->width) != 0)
            return false;
    return true;
}

ShowFrame observe(Scene scene)
{
    ShowFrame f{};
    f.scene = scene;
    f.ms = clock_now_ms();
    f.stage = stage;
    f.stage_ticks = stage_ticks;
    f.position = heard_music_position();
    const Scene3D& s = scene3d();
    for (int i = 0; i < TITLE_OBJECTS && i < s.object_count; ++i) {
        f.positions[i] = s.objects[i].position;
        const Vertex3D& v = opening_vertices()[s.objects[i].first_vertex];
        f.vertices[i] = {v.x, v.y, v.z};
    }
    f.zoom = opening_part().zoom;
    f.palette = g_palette_on_show;
    f.presents_shown = block_on_screen(opening_part().pictures.presents, 28, 164);
    f.kesrend_shown = block_on_screen(opening_part().pictures.kesrend, 0, 0);
    return f;
}

// The windowed program's set-up without a window, then the title and logo scenes, once per process.
const OpeningRun& opening_run()
{
    static OpeningRun run = [] {
        OpeningRun r;
        if (chdir(forged_data_dir().c_str()) != 0)
            ADD_FAILURE() << "no forged data at " << forged_data_dir();
        use_virtual_clock();
        create_frame_lock();
        init_graphics(g_screen, 320, 200, VIDEO_WINDOWED);
        set_palette_hook(capture_palette);
        set_show_program(SHOW_WINDOWED);
        open_library_file("kestle.000");
        work_block = new_block_from_target(0, 0, 319, 199);
        set_draw_target(work_block);

        set_up_opening_part();
        r.presents_colours = opening_part().palette_slots[0];
        r.green_colours = opening_part().palette_slots[1];
        r.kesrend_colours = opening_part().palette_slots[2];
        for (int i = 0; i < TITLE_OBJECTS; ++i) {
            r.title_positions[i] = scene3d().objects[i].position;
            const Vertex3D& v = opening_vertices()[scene3d().objects[i].first_vertex];
            r.title_vertices[i] = {v.x, v.y, v.z};
        }
        set_frame_observer([&r] { r.frames.push_back(observe(Scene::title)); });
        run_title_scene();
        change_to_logo_scene();
        r.logo_position = scene3d().objects[0].position;
        set_frame_observer([&r] { r.frames.push_back(observe(Scene::logo)); });
        run_logo_scene();
        set_frame_observer({});
        return r;
    }();
    return run;
}

int song_position_of(const ShowFrame& f)
{
    return f.position.order * ROWS_PER_ORDER + f.position.row;
}

// A stage that the music moves on comes in the first frame, or the one after, that hears the cue, and
// never in a frame before it.
void expect_stage_follows_music(const std::vector<const ShowFrame*>& frames, int target,
                                bool (*cue_heard)(const ShowFrame&))
{
    size_t first_heard = frames.size();
    size_t first_stage = frames.size();
    for (size_t i = 0; i < frames.size(); ++i) {
        if (first_heard == frames.size() && cue_heard(*frames[i]))
            first_heard = i;
        if (first_stage == frames.size() && frames[i]->stage >= target)
            first_stage = i;
    }
    ASSERT_LT(first_stage, frames.size()) << "stage " << target << " never came";
    ASSERT_LT(first_heard, frames.size());
    EXPECT_GE(first_stage, first_heard) << "stage " << target << " came before its cue";
    EXPECT_LE(first_stage, first_heard + 1) << "stage " << target << " came late";
}

float angle_about(const Vec3& point, const Vec3& pivot)
{
    return std::atan2(point.y - pivot.y, point.x - pivot.x) * 180.0f / std::numbers::pi_v<float>;
}

TEST(TitleScene, ObjectsFlyInOneAfterAnotherAndStopAtTheirClampPoints)
{
    const OpeningRun& run = opening_run();
    for (int i = 0; i < TITLE_OBJECTS; ++i) {
        SCOPED_TRACE("object " + std::to_string(i));
        const int first_tick = 461 + 230 * i;  // the window 460 + 230i < stage_ticks < 575 + 230i
        const int clamp = 575 + 230 * i;
        const Vec3 start = run.title_positions[i];
        for (const ShowFrame* f : run.of(Scene::title)) {
            if (f->stage != 1)
                continue;
            const int flown = std::clamp(f->stage_ticks, first_tick, clamp) - first_tick;
            EXPECT_FLOAT_EQ(f->positions[i].x, start.x);
            EXPECT_FLOAT_EQ(f->positions[i].y, start.y);
            EXPECT_NEAR(f->positions[i].z, start.z - 3.0f * flown, 0.01f) << "stage_ticks " << f->stage_ticks;
        }
        // At the end of stage 1 the object has flown 342 units and turned 114 x 3.1304 degrees about its
        // own centre: nearly a full turn.
        const ShowFrame* last = nullptr;
        for (const ShowFrame* f : run.of(Scene::title))
            if (f->stage == 1)
                last = f;
        ASSERT_NE(last, nullptr);
        EXPECT_NEAR(last->positions[i].z, start.z - 342.0f, 0.01f);
        float turned = angle_about(last->vertices[i], last->positions[i]) -
                       angle_about(run.title_vertices[i], start);
        turned = std::fmod(turned + 720.0f, 360.0f);
        EXPECT_NEAR(turned, std::fmod(114 * 3.1304f, 360.0f), 0.05f);
    }
}

TEST(TitleScene, PresentsShowsInStageTwoWhileSlotZeroFadesToBlack)
{
    const OpeningRun& run = opening_run();
    bool after_change = false;
    int previous_ticks = -1;
    int fading_frames = 0;
    for (const ShowFrame* f : run.of(Scene::title)) {
        SCOPED_TRACE("stage " + std::to_string(f->stage) + " stage_ticks " + std::to_string(f->stage_ticks));
        if (f->stage == 1) {
            EXPECT_FALSE(f->presents_shown);
        }
        // From the frame after the change, "presents" is drawn in every frame up to the end of the fade,
        // also in frames that found no tick; but not in a frame that starts at stage_ticks 230, between
        // the two windows (lo < stage_ticks < hi), where the only pass is an idle one.
        if (f->stage == 2 && after_change && f->stage_ticks < 295 && previous_ticks != 230) {
            EXPECT_TRUE(f->presents_shown);
        }
        after_change = after_change || f->stage == 2;
        previous_ticks = f->stage_ticks;
        if (f->stage != 2)
            continue;
        // Entries 0-128 fade one unit per tick from stage_ticks 231 to 295; the rest keep their colours.
        const int steps = std::clamp(f->stage_ticks, 231, 295) - 231;
        fading_frames += steps > 0 && steps < 64;
        for (int c = 0; c < 129 * 3; ++c) {
            ASSERT_EQ(f->palette[c], std::max(0, run.presents_colours[c] - steps)) << "component " << c;
        }
        for (int c = 129 * 3; c < 768; ++c) {
            ASSERT_EQ(f->palette[c], run.presents_colours[c]) << "component " << c;
        }
    }
    EXPECT_GT(fading_frames, 32) << "the fade should take a second";
}

TEST(TitleScene, StagesChangeWithTheMusic)
{
    const OpeningRun& run = opening_run();
    const auto title = run.of(Scene::title);
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(title.front()->stage, 1);
    expect_stage_follows_music(title, 2, [](const ShowFrame& f) { return f.position.order > 2; });
    expect_stage_follows_music(title, 3, [](const ShowFrame& f) { return song_position_of(f) > 240; });
    EXPECT_EQ(title.back()->stage, 3);
}

TEST(LogoScene, RisesThenTiltsUntilTheFlash)
{
    const OpeningRun& run = opening_run();
    const ShowFrame* last_rise = nullptr;
    for (const ShowFrame* f : run.of(Scene::logo)) {
        if (f->stage != 3)
            continue;
        last_rise = f;
        // The logo rises 1.26 units a tick from the first tick of the scene (the change of scene left
        // stage_ticks at 1).
        if (f->stage_ticks <= 230) {
            EXPECT_NEAR(f->positions[0].y, run.logo_position.y + 1.26f * (f->stage_ticks - 1), 0.02f);
        }
        EXPECT_FLOAT_EQ(f->positions[0].x, run.logo_position.x);
        EXPECT_FLOAT_EQ(f->positions[0].z, run.logo_position.z);
    }
    ASSERT_NE(last_rise, nullptr);
    // The music gives the logo time for both windows: 230 ticks up, then 230 slower while it tilts. A
    // window reached one tick at a time ends a tick short of its clamp point: stage_ticks 230 (or 460)
    // lies in neither window and goes idle.
    ASSERT_GE(last_rise->stage_ticks, 461);
    const float risen = last_rise->positions[0].y - run.logo_position.y;
    EXPECT_GE(risen, 229 * 1.26f + 229 * 0.117f - 0.05f);
    EXPECT_LE(risen, 230 * 1.26f + 230 * 0.117f + 0.05f);
}

TEST(LogoScene, WhiteFlashGivesWayToThePicturesColoursThenTheZoom)
{
    const OpeningRun& run = opening_run();
    const auto logo = run.of(Scene::logo);
    bool flashed = false;
    int zoom_frames = 0;
    for (const ShowFrame* f : logo) {
        if (f->stage != 4)
            continue;
        SCOPED_TRACE("stage_ticks " + std::to_string(f->stage_ticks));
        if (!flashed) {
            // The flash frame: "kesrend.gif" on the screen in white, the flash itself using one tick.
            EXPECT_TRUE(f->kesrend_shown);
            EXPECT_LE(f->stage_ticks, 3);
            flashed = true;
        }
        // Each component comes back from 63 one unit a tick, from stage_ticks 1 on.
        const int steps = std::min(f->stage_ticks, 65) - 1;
        for (int c = 0; c < 768; ++c) {
            ASSERT_EQ(f->palette[c], std::max<int>(run.kesrend_colours[c], 63 - steps)) << "component " << c;
        }
        if (f->stage_ticks <= 64) {
            EXPECT_TRUE(f->kesrend_shown);
        }
        // Then the zoom: after k ticks zoom = k + 2k(k - 1), growing until stage_ticks 203.
        const int k = std::clamp(f->stage_ticks, 65, 203) - 65;
        EXPECT_EQ(f->zoom, k + 2 * k * (k - 1));
        if (f->stage_ticks > 66 && f->stage_ticks < 202) {
            EXPECT_FALSE(f->kesrend_shown) << "the picture should be drawn stretched";
            ++zoom_frames;
        }
    }
    EXPECT_TRUE(flashed);
    EXPECT_GT(zoom_frames, 60);
}

TEST(LogoScene, StagesChangeWithTheMusic)
{
    const OpeningRun& run = opening_run();
    const auto logo = run.of(Scene::logo);
    ASSERT_FALSE(logo.empty());
    EXPECT_EQ(logo.front()->stage, 3);
    expect_stage_follows_music(logo, 4, [](const ShowFrame& f) { return song_position_of(f) > 300; });
    expect_stage_follows_music(logo, 5, [](const ShowFrame& f) { return f.position.order > 4; });
    EXPECT_EQ(logo.back()->stage, 5);
}

// Without music and without a clock: the logo's stage-4 windows spend bursts of ticks.
TEST(LogoSceneUpdater, BurstsOfTicksFillEachWindowToItsClampAndLeaveTheRestIdle)
{
    stop_module();  // when the scenes above ran in this process: no song position from here on
    struct Case {
        int stage_ticks;
        int ticks;
        int fade_steps;  // of slot 1 toward slot 2
        int zoom_ticks;  // zoom ticks taken so far, after the call
        int stage_ticks_after;
    };
    const Case cases[] = {
        {10, 0, 0, 0, 10},      // no tick: the busy fade window takes none, nothing idles
        {10, 1, 1, 0, 11},      //
        {60, 10, 5, 5, 70},     // the fade stops at 65, the zoom takes the rest in the same call
        {64, 1, 0, 0, 65},      // between the windows: one idle tick
        {100, 150, 0, 138, 250},  // the zoom stops at 203, 47 ticks go idle
        {203, 3, 0, 138, 206},  // after the zoom: idle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from stage_ticks " + std::to_string(c.stage_ticks) + " with " + std::to_string(c.ticks));
        stage = 4;
        stage_ticks = c.stage_ticks;
        const int before = std::clamp(c.stage_ticks, 65, 203) - 65;
        opening_part().zoom = before + 2 * before * (before - 1);
        opening_part().zoom_speed = 1 + 4 * before;
        opening_part().palette_slots[1].fill(63);
        opening_part().palette_slots[2].fill(0);
        reset_ticks();
        for (int i = 0; i < c.ticks; ++i)
            post_tick();
        update_logo_scene();
        EXPECT_EQ(stage, 4);
        EXPECT_EQ(stage_ticks, c.stage_ticks_after);
        EXPECT_EQ(opening_part().palette_slots[1][0], 63 - c.fade_steps);
        EXPECT_EQ(opening_part().zoom, c.zoom_ticks + 2 * c.zoom_ticks * (c.zoom_ticks - 1));
    }
    opening_part().zoom = 0;
    opening_part().zoom_speed = 1;
}

}  // namespace
