// The whole planet-scan part (run_planet_scan_part) with the forged data under the virtual clock, checked
// frame by frame as a viewer would: the globe's length, the scan inside its window, the fly-by's end on its
// cue, the growing figure, the fade of "Mission Complete...", the black and silent end; and golden frames of
// each scene. Each frame is kept as a few numbers and hashes. When a change of picture is meant,
// run this test with KESTLE_PRINT_GOLDEN=1, look at the frames (kestle-record) and paste the table it prints.
#include "parts/clone_scene.h"
#include "parts/cues.h"
#include "parts/globe_scene.h"
#include "parts/landscape_scan.h"
#include "parts/planet_scan_part.h"
#include "parts/planet_scan_state.h"
#include "parts/ship_scene.h"
#include "parts/terminal_screens.h"
#include "platform/clock.h"
#include "platform/music.h"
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
#include <set>

namespace {

enum class Scene { globe, scan, ship, clone };

uint8_t g_screen[320 * 200];
Palette g_shown{};

void capture_palette(int start, int end, const Palette& palette)
{
    copy_shown_entries(g_shown, start, end, palette);
}

struct PartFrame {
    Scene scene;
    uint64_t ms;
    int stage, stage_ticks, song;
    uint64_t hash;  // the picture as shown: each pixel's colour
    int lit_pixels;  // pixels not black
    uint64_t outside_window;  // the scan: a hash of the pixels around the terminal's window
};

// The picture on show at one moment of the cloning scene's ending.
struct EndingSample {
    uint64_t ms;
    int brightest;  // the largest colour component on show, 0-63
};

struct PartRun {
    std::vector<PartFrame> frames;
    std::vector<EndingSample> ending;  // every step of virtual time after the figure's last frame
    int final_volume = -1;
    Palette final_palette{};
    uint64_t globe_end_ms = 0, globe_start_ms = 0;

    std::vector<const PartFrame*> of(Scene scene) const
    {
        std::vector<const PartFrame*> selected;
        for (const PartFrame& f : frames)
            if (f.scene == scene)
                selected.push_back(&f);
        return selected;
    }
};

uint64_t shown_hash()
{
    return shown_colours_hash(g_screen, g_shown);
}

uint64_t outside_window_hash()
{
    uint64_t hash = 14695981039346656037ull;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= TERMINAL_LEFT && x <= TERMINAL_RIGHT && y >= TERMINAL_TOP && y <= TERMINAL_BOTTOM;
            if (!inside) {
                hash ^= g_screen[y * 320 + x];
                hash *= 1099511628211ull;
            }
        }
    return hash;
}

int brightest_on_show()
{
    int brightest = 0;
    for (uint8_t index : g_screen)
        for (int k = 0; k < 3; ++k)
            brightest = std::max<int>(brightest, g_shown[index * 3 + k]);
    return brightest;
}

PartFrame observe(Scene scene)
{
    PartFrame f{};
    f.scene = scene;
    f.ms = clock_now_ms();
    f.stage = stage;
    f.stage_ticks = stage_ticks;
    const MusicPosition p = heard_music_position();
    f.song = p.order < 0 ? -65 : p.order * 64 + p.row;
    f.hash = shown_hash();
    for (uint8_t index : g_screen)
        f.lit_pixels += g_shown[index * 3] + g_shown[index * 3 + 1] + g_shown[index * 3 + 2] > 0;
    if (scene == Scene::scan)
        f.outside_window = outside_window_hash();
    return f;
}

// The windowed program's sound start-up, then run_planet_scan_part, once per process. The frame loops
// come in the part's order (globe, scan, fly-by, cloning), each running while stage is 0 and ending on the
// frame that moves it on: a frame after one that ended its loop belongs to the next scene.
const PartRun& part_run()
{
    static PartRun run = [] {
        PartRun r;
        if (chdir(forged_data_dir().c_str()) != 0)
            ADD_FAILURE() << "no forged data at " << forged_data_dir();
        use_virtual_clock();
        create_frame_lock();
        init_graphics(g_screen, 320, 200, VIDEO_WINDOWED);
        set_palette_hook(capture_palette);
        set_show_program(SHOW_WINDOWED);
        set_clip(0, 0, 320, 200);
        start_sound();

        int scene = 0;
        bool loop_ended = false;
        set_frame_observer([&] {
            if (loop_ended && scene < 3)
                ++scene;
            r.frames.push_back(observe(static_cast<Scene>(scene)));
            loop_ended = stage != 0;
            if (r.frames.size() == 1)
                r.globe_start_ms = r.frames.back().ms;
            if (scene == 0)
                r.globe_end_ms = r.frames.back().ms;
        });
        const int follower = follow_virtual_clock([&](uint64_t now_ms) {
            if (scene == 3 && loop_ended)
                r.ending.push_back({now_ms, brightest_on_show()});
        });
        run_planet_scan_part();
        unfollow_virtual_clock(follower);
        set_frame_observer({});
        r.final_volume = SDIGetVolume();
        r.final_palette = g_shown;
        stop_sound();
        use_real_clock();
        return r;
    }();
    return run;
}

void check_globe_time(const PartRun& run)
{
    const auto globe = run.of(Scene::globe);
    ASSERT_FALSE(globe.empty());
    EXPECT_GE(globe.back()->stage, 1);
    EXPECT_GE(globe.back()->stage_ticks, 2192);
    // 2191 ticks and the idle one, at 64 ticks a second, with a frame's slack.
    const double seconds = (run.globe_end_ms - run.globe_start_ms) / 1000.0;
    EXPECT_NEAR(seconds, 2192 / 64.0015, 0.1);
    for (size_t i = 1; i < globe.size(); ++i)
        ASSERT_GE(globe[i]->stage_ticks, globe[i - 1]->stage_ticks);
    // The last frames fade to black.
    EXPECT_EQ(globe.back()->lit_pixels, 0);
    EXPECT_GT(globe[globe.size() / 2]->lit_pixels, 0);
}

void check_scan_window(const PartRun& run)
{
    const auto scan = run.of(Scene::scan);
    ASSERT_GT(scan.size(), 100u);
    for (const PartFrame* f : scan)
        ASSERT_EQ(f->outside_window, scan.front()->outside_window) << "the scan drew outside its window at " << f->ms;
    EXPECT_EQ(scan.back()->stage, 1);
    EXPECT_GT(scan.back()->song, LANDSCAPE_SCAN_END_AFTER);
    EXPECT_LE(scan[scan.size() - 2]->song, LANDSCAPE_SCAN_END_AFTER + 1);
    // The results waited for their last line's cue before the fly-by began.
    const auto ship = run.of(Scene::ship);
    ASSERT_FALSE(ship.empty());
    EXPECT_GE(ship.front()->song, SCAN_RESULT_LINES_AT.back());
}

void check_fly_by_end(const PartRun& run)
{
    const auto ship = run.of(Scene::ship);
    ASSERT_GT(ship.size(), 100u);
    for (size_t i = 0; i + 1 < ship.size(); ++i)
        ASSERT_EQ(ship[i]->stage, 0) << ship[i]->ms;
    EXPECT_EQ(ship.back()->stage, 1);
    EXPECT_GT(ship.back()->song, SHIP_END_AFTER);
    EXPECT_LE(ship[ship.size() - 2]->song, SHIP_END_AFTER + 1);
}

void check_figure_and_end(const PartRun& run)
{
    const auto clone = run.of(Scene::clone);
    ASSERT_GT(clone.size(), 100u);
    // More of the figure shows as the faces come in; the swinging camera changes the outline a little.
    const PartFrame* early = clone[10];
    const PartFrame* later = clone[clone.size() / 2];
    EXPECT_LT(early->lit_pixels, later->lit_pixels);
    EXPECT_LT(early->stage_ticks, later->stage_ticks);
    EXPECT_EQ(clone.back()->stage, 1);
    EXPECT_GT(clone.back()->song, CLONE_END_AFTER);
    EXPECT_EQ(run.final_volume, 0);
    EXPECT_EQ(run.final_palette, Palette{});
}

// "Mission Complete...." shines for its 200 ticks, then the picture dims step by step over the 64 ticks of
// the fade, from the scene's palette as it was on show, down to black.
void check_ending_fades(const PartRun& run)
{
    // The first steps still show the figure's last frame.
    auto caption_on = std::find_if(run.ending.begin(), run.ending.end(), [](const EndingSample& e) { return e.brightest <= 48; });
    const std::vector<EndingSample> ending(caption_on, run.ending.end());
    ASSERT_GT(ending.size(), 100u);
    const int caption = ending.front().brightest;
    EXPECT_EQ(caption, 48) << "the caption's green";
    size_t first_dimmer = 0;
    while (first_dimmer < ending.size() && ending[first_dimmer].brightest == caption)
        ++first_dimmer;
    ASSERT_LT(first_dimmer, ending.size());
    const double shining = (ending[first_dimmer].ms - ending.front().ms) / 1000.0;
    EXPECT_NEAR(shining, CLONE_WAIT_TICKS / 64.0, 0.1);
    std::set<int> levels;
    size_t black = first_dimmer;
    for (; black < ending.size() && ending[black].brightest > 0; ++black) {
        ASSERT_LE(ending[black].brightest, ending[black - 1].brightest) << "at " << ending[black].ms;
        levels.insert(ending[black].brightest);
    }
    ASSERT_LT(black, ending.size()) << "the picture ends black";
    EXPECT_GE(levels.size(), 40u) << "dimmed step by step, not cut to black";
    // One step a tick: 48 ticks from the caption's green to black.
    EXPECT_NEAR((ending[black].ms - ending[first_dimmer - 1].ms) / 1000.0, caption / 64.0, 0.05);
}

void check_golden_frames(const PartRun& run)
{
    struct Golden {
        Scene scene;
        int frame;  // index among the scene's frames
        const char* what;
        uint64_t hash;
    };
    const Golden golden[] = {
        {Scene::globe, 200, "globe: cruising past the Earth", 0x8b8e2ba04333962dull},  // 2858 ms, stage_ticks 182
        {Scene::globe, 1200, "globe: the turns", 0x39207968e8d5cafaull},                // 17143 ms, stage_ticks 1096
        {Scene::scan, 50, "scan: tipping", 0x629adf0f2d712584ull},                      // 41431 ms, stage_ticks 45
        {Scene::scan, 2000, "scan: spinning", 0x0382d815ea1e0449ull},                   // 69287 ms, stage_ticks 1961
        {Scene::ship, 300, "fly-by: the camera swings", 0x213ded9c59f8ceedull},        // 111816 ms, stage_ticks 275
        {Scene::ship, 3000, "fly-by: cruising", 0x8415857b72e1062cull},                 // 150387 ms, stage_ticks 2743
        {Scene::clone, 100, "cloning: growing", 0x89753d0fcab9b5acull},                 // 211260 ms, stage_ticks 90
        {Scene::clone, 2500, "cloning: whole", 0xd734ac54c0a6ceb3ull},                  // 245544 ms, stage_ticks 2285
    };
    const bool print = std::getenv("KESTLE_PRINT_GOLDEN") != nullptr;
    const char* names[] = {"globe", "scan", "ship", "clone"};
    for (const Golden& g : golden) {
        const auto frames = run.of(g.scene);
        ASSERT_LT(static_cast<size_t>(g.frame), frames.size()) << g.what;
        const PartFrame& f = *frames[static_cast<size_t>(g.frame)];
        if (print)
            std::printf("        {Scene::%s, %d, \"%s\", 0x%016" PRIx64 "ull},  // %" PRIu64 " ms, stage_ticks %d\n",
                        names[static_cast<int>(g.scene)], g.frame, g.what, f.hash, f.ms, f.stage_ticks);
        else
            EXPECT_EQ(f.hash, g.hash) << g.what << " has changed";
    }
}

}  // namespace

// One run of the part is long under the sanitizers: every check reads the same run.
TEST(PlanetScanPart, OneRunCheckedFrameByFrame)
{
    const PartRun& run = part_run();
    {
        SCOPED_TRACE("the globe keeps its own time whatever the music");
        check_globe_time(run);
    }
    {
        SCOPED_TRACE("the scan turns inside its window until its cue");
        check_scan_window(run);
    }
    {
        SCOPED_TRACE("the fly-by ends on the first frame after its cue");
        check_fly_by_end(run);
    }
    {
        SCOPED_TRACE("the figure grows by the ticks and the end is black and silent");
        check_figure_and_end(run);
    }
    {
        SCOPED_TRACE("the ending fades from the picture on show");
        check_ending_fades(run);
    }
    {
        SCOPED_TRACE("each scene looks as it did");
        check_golden_frames(run);
    }
}
