// Pause and resume as the full-screen program's keyboard thread does them, on the real clock with the
// tick clock and the music running: the show thread stops, the music and the ticks stop with it, and after
// many pauses at random moments the ticks taken and the song position are still in step.
#include "frontends/fullscreen/show_pause.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "tests/support/tiny_module_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Speed 6 at tempo 125: a row lasts 6 x 2.5 / 125 s = 120 ms, 7.68 ticks of 64 a second.
constexpr double TICKS_PER_ROW = 0.120 * 64.0015;

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5s)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition())  // once per look: a condition may take what it sees
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
}

TEST(ShowPause, FiftyPausesAtRandomMomentsKeepTicksAndSongPositionInStep)
{
    TinyTempDir dir;
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path(""));
    dir.write("SONG.S3M", write_tiny_s3m(tiny_song(40)));
    set_show_program(SHOW_FULLSCREEN);
    testing::internal::CaptureStdout();
    start_fullscreen_timer();
    start_sound();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(start_module("SONG.S3M", 1), 0);

    // The show thread: takes ticks once a frame and notes, at every new row, the ticks taken so far.
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::atomic<int> ticks{0};
    std::atomic<int> row{-1};
    std::atomic<double> drift{0};  // ticks taken minus ticks the rows played stand for, at the last new row
    int first_row = -1;
    int ticks_at_first_row = 0;
    std::thread show([&] {
        claim_show_thread();
        while (!stop) {
            ticks += take_ticks();
            int now = song_position();
            if (now != row.load() && now >= 0) {
                if (first_row < 0) {
                    first_row = now;
                    ticks_at_first_row = ticks;
                }
                drift = (ticks - ticks_at_first_row) - (now - first_row) * TICKS_PER_ROW;
                row = now;
            }
            ++frames;
            clock_sleep_ms(14);
        }
    });
    ASSERT_TRUE(eventually([&] { return row.load() >= 2; }));

    std::mt19937 random(16);
    std::uniform_int_distribution<int> moment(5, 60);
    std::uniform_int_distribution<int> pause_length(40, 100);
    double worst = 0;
    for (int cycle = 0; cycle < 50; ++cycle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        pause_show();
        pause_show();  // a second P changes nothing
        ASSERT_TRUE(show_paused());
        ASSERT_TRUE(eventually([] { return show_thread_waiting(); })) << "cycle " << cycle;
        const int frame = frames, position = song_position();
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_length(random)));
        EXPECT_EQ(frames.load(), frame) << "the picture stands still, cycle " << cycle;
        EXPECT_LE(song_position() - position, 1) << "the music stands still, cycle " << cycle;
        EXPECT_EQ(ticking_flag.load(), 0);
        resume_show();
        resume_show();  // an R without a pause changes nothing
        EXPECT_FALSE(show_paused());
        EXPECT_EQ(ticking_flag.load(), 1);
        worst = std::max(worst, std::abs(drift.load()));
    }
    ASSERT_TRUE(eventually([&, last = row.load()] { return row.load() >= last + 3; })) << "going on";
    stop = true;
    show.join();
    stop_module();
    stop_sound();
    std::filesystem::current_path(here);

    // A tick more or less at a pause, the rows' own granularity and an audio output that keeps time less
    // well than the tick clock on a busy machine: a few rows at most. Pauses that let the ticks pile up or
    // the music run on would put them some 3.5 s (25 rows) apart.
    EXPECT_LT(std::abs(drift.load()), 4 * TICKS_PER_ROW) << "ticks against rows at the end";
    EXPECT_LT(worst, 4 * TICKS_PER_ROW) << "ticks against rows after any pause";
}

// While a seek fast-forwards, the show runs under the virtual clock, which moves only when the show thread
// does, and the ticks and the music follow it: a pause holds that thread and nothing else, so that R lets
// all three go on together.
TEST(ShowPause, UnderTheVirtualClockAPauseOnlyHoldsTheShowThread)
{
    set_show_program(SHOW_FULLSCREEN);
    ticking_flag = 1;
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::thread show([&] {
        use_virtual_clock();
        started = true;
        while (!stop)
            clock_sleep_ms(1);
        use_real_clock();
    });
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    for (int cycle = 0; cycle < 10; ++cycle) {
        pause_show();
        ASSERT_TRUE(show_paused());
        EXPECT_TRUE(show_thread_waiting()) << "P returns once the show thread has stopped, cycle " << cycle;
        const uint64_t held_at = clock_now_ms();
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(clock_now_ms(), held_at) << "virtual time stands still, cycle " << cycle;
        EXPECT_EQ(ticking_flag.load(), 1) << "the ticks follow the clock, cycle " << cycle;
        resume_show();
        EXPECT_FALSE(show_paused());
        ASSERT_TRUE(eventually([&] { return clock_now_ms() > held_at + 5; })) << "going on, cycle " << cycle;
    }
    stop = true;
    show.join();
}

}  // namespace
