// The full-screen program between two runs of the show: back on the console with the closing texts in
// their order, sound and ticks stopped, then started again so that the next run has ticks and music,
// also when the show was paused as the run ended.
#include "frontends/fullscreen/show_pause.h"
#include "frontends/fullscreen/show_runs.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/tiny_module_writer.h"
#include "toolkit/graphics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;

namespace {

template <class Condition>
bool eventually(Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        if (condition())  // once per look: a condition may take what it sees
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

constexpr const char* CLOSING_TEXTS =
    "Thank you for watching Kestle/2\n"
    "\nOS/2 Warp/Merlin Full Screen Technology demo- Kestle/2\n"
    "Graphics: the Kestle/2 toolkit - software 3D, palettes, pictures and fonts at 320x200x256\n"
    "Sound: libopenmpt and SDL2\n"
    "Music: four original modules, composed for this show\n"
    "Toolkit and sources: see README.md and docs/ARCHITECTURE.md beside the programs\n"
    "Sound library: https://lib.openmpt.org/\n";

TEST(ShowRuns, EachRunEndsOnTheConsoleWithTheClosingTextsAndTheNextHasTicksAndMusicAgain)
{
    TinyTempDir dir;
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::copy_file(forged_data_dir() / "SYSTEM.VFN", dir.path("SYSTEM.VFN"));
    dir.write("SONG.S3M", write_tiny_s3m(tiny_song(4)));
    std::filesystem::current_path(dir.path(""));
    set_show_program(SHOW_FULLSCREEN);
    testing::internal::CaptureStdout();
    start_fullscreen_timer();
    start_sound();
    testing::internal::GetCapturedStdout();

    for (int run = 0; run < 3; ++run) {
        init_graphics(nullptr, 320, 200, VIDEO_FULLSCREEN);  // what run_show begins with
        ASSERT_EQ(start_module("SONG.S3M", 0), 0);
        reset_ticks();
        EXPECT_TRUE(eventually([] { return take_ticks() > 0; })) << "ticks in run " << run;
        EXPECT_TRUE(eventually([] { return song_position() > 0; })) << "music in run " << run;

        if (run == 1)
            pause_show();  // paused as the run ends: the next run starts paused
        testing::internal::CaptureStdout();
        end_show_run();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), CLOSING_TEXTS);
        EXPECT_EQ(video_type(), VIDEO_TEXT);
        EXPECT_EQ(current_module, nullptr) << "the run's last module is freed, not left behind";
        EXPECT_EQ(timer_open(), 0) << "the timer was closed";
        timer_close();

        testing::internal::CaptureStdout();
        restart_sound_for_next_run();
        std::string reports = testing::internal::GetCapturedStdout();
        EXPECT_EQ(reports.rfind("\n\nHigh resolution timer driver initialized.", 0), 0u) << reports;
        EXPECT_NE(reports.find(" driver loaded OK at "), std::string::npos) << reports;
        if (run == 1) {
            EXPECT_EQ(ticking_flag.load(), 0) << "still paused: no ticks";
            resume_show();
        }
        EXPECT_EQ(ticking_flag.load(), 1);
    }
    stop_module();
    stop_sound();
    std::filesystem::current_path(here);
}

}  // namespace
