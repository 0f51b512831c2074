/*
 * Starts the show's sound as the windowed and as the full-screen program and checks the console
 * text, the ticks and the song position that follow. Each test runs inside a temporary folder,
 * because the music is opened by a relative name. The audio driver comes from the environment and
 * the program kind from a global setting, so both are chosen before the sound starts. Tests with
 * exact times switch to the virtual clock first, while others poll in real time.
 */
#include "runtime/sound.h"

#include "platform/clock.h"
#include "platform/timer.h"
#include "runtime/show.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "tests/support/tiny_module_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

const std::string DART_REPORT =
    "\n\nDART driver loaded OK at 16 bits resolution, 44 kHz, stereo.\n"
    "DART buffer size is 4096.\n"
    "Digital Sound & Music Interface for OS/2 is mixing in quality mode\n"
    "with auto amplification.\n\n";

const std::string NOSOUND_REPORT =
    "\n\nFor audio support, Kestle/2 requires an available soundcard, MMPM/2,\n"
    "and Direct Audio Real Time. The later is a feature of OS/2 Warp 4.0 or above."
    "\n\nNOSOUND driver loaded OK at 8 bits resolution, 11 kHz, mono.\n"
    "Digital Sound & Music Interface for OS/2 is mixing in quality mode\n"
    "with auto amplification.\n\n";

// Runs the show's sound calls in a folder holding "MIXOLOG.MTM", with a chosen SDL audio driver.
struct SoundStartUp : testing::Test {
    TinyTempDir dir;
    // Read while the fixture is constructed, which is before SetUp changes the current folder.
    std::filesystem::path previous_folder = std::filesystem::current_path();

    void SetUp() override
    {
        dir.write("MIXOLOG.MTM", write_tiny_mtm(tiny_song(4)));
        std::filesystem::current_path(dir.path(""));
        set_show_program(SHOW_WINDOWED);
    }
    void TearDown() override
    {
        // The settings changed here belong to the whole process, so they are put back for the next
        // test: real clock, dummy driver, old folder, windowed program.
        stop_module();
        stop_sound();
        use_real_clock();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::filesystem::current_path(previous_folder);
        set_show_program(SHOW_WINDOWED);
    }
    static std::string start_sound_printing()
    {
        testing::internal::CaptureStdout();
        start_sound();
        return testing::internal::GetCapturedStdout();
    }
};

// Checks up to 1,000 times with 10 ms between, so it gives up after about 10 s; the last call
// covers the final sleep.
template <class Condition>
bool eventually(Condition condition)
{
    for (int i = 0; i < 1'000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

TEST_F(SoundStartUp, FullScreenReportsDart)
{
    set_show_program(SHOW_FULLSCREEN);
    EXPECT_EQ(start_sound_printing(), DART_REPORT);
    EXPECT_EQ(start_module("MIXOLOG.MTM", 0), 0);
    EXPECT_TRUE(eventually([] { return song_position() >= 1; }));
}

TEST_F(SoundStartUp, FullScreenWithoutAudioReportsNosoundAndPlaysSilently)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    set_show_program(SHOW_FULLSCREEN);
    EXPECT_EQ(start_sound_printing(), NOSOUND_REPORT);
    EXPECT_EQ(start_module("MIXOLOG.MTM", 0), 0);
    EXPECT_TRUE(eventually([] { return song_position() >= 1; }));
}

TEST_F(SoundStartUp, FullScreenTimerStartUpTicksWhileTheFlagIsSet)
{
    testing::internal::CaptureStdout();
    start_fullscreen_timer();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\nHigh resolution timer driver initialized.");
    EXPECT_EQ(ticking_flag.load(), 1);
    EXPECT_TRUE(eventually([] { return take_ticks() > 0; }));
}

TEST_F(SoundStartUp, WindowedStartsTicksAndTheOpeningMusicTogether)
{
    use_virtual_clock();
    EXPECT_EQ(start_sound_printing(), "");
    EXPECT_EQ(song_position(), 0);
    clock_sleep_ms(1'000);
    // Waits of 15 ms end 66 times in this second, 990 ms in all, and 990 / 15.6246 gives 63 whole
    // ticks.
    EXPECT_EQ(take_ticks(), 63);
    EXPECT_EQ(song_position(), 8);  // rows of 120 ms
    EXPECT_EQ(SDIGetVolume(), 100);
}

TEST_F(SoundStartUp, WindowedWithoutAudioFallsBackToSilentOutput)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(start_sound_printing(), "");
    // No start_module call is needed, as the windowed start-up has already begun the opening
    // music.
    EXPECT_TRUE(eventually([] { return song_position() >= 1; }));
}

TEST_F(SoundStartUp, SongPositionIsBelowEveryThresholdWithoutAModule)
{
    use_virtual_clock();
    std::filesystem::remove("MIXOLOG.MTM");
    start_sound();  // the opening music is missing: the part plays without it
    EXPECT_EQ(current_module, nullptr);
    EXPECT_EQ(song_position(), -65);
    stop_module();  // frees nothing
    EXPECT_EQ(start_module("NOT-THERE.S3M", 0), MODULE_FILE_ERROR);
    EXPECT_EQ(song_position(), -65);

    dir.write("SHORT.S3M", write_tiny_s3m(tiny_song(1)));  // 7.68 s, no loop
    EXPECT_EQ(start_module("SHORT.S3M", 0), 0);
    // The 64 rows of 120 ms end at 7,680 ms, so 7,000 ms is still inside the song and 8,000 ms is
    // past it.
    clock_sleep_ms(7'000);
    EXPECT_GT(song_position(), 0);
    clock_sleep_ms(1'000);
    EXPECT_EQ(song_position(), -65);
    stop_module();
    EXPECT_EQ(song_position(), -65);
}

using SoundStartUpDeathTest = SoundStartUp;

TEST_F(SoundStartUpDeathTest, MissingTimerEndsEitherProgramWithCode2)
{
    // The threadsafe style runs the test binary anew for each death test instead of only forking,
    // which matters once the process may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            simulate_missing_timer_device(true);
            start_sound();
        },
        testing::ExitedWithCode(2), "Hi-Res Timer Error: Driver could not be initialized or not found");
    // EXPECT_EXIT matches stderr only, so stdout is pointed there. It is flushed first, because
    // text still buffered would come out ahead of the message and break the match at ^.
    EXPECT_EXIT(
        {
            simulate_missing_timer_device(true);
            std::fflush(stdout);
            dup2(2, 1);  // the console text, where the death test can see it
            start_fullscreen_timer();
        },
        testing::ExitedWithCode(2),
        "^\n\nThe high resolution timer driver could not be initialized.\n"
        "This driver is a part of OS/2 Warp 4.0 multimedia.\n$");
}

}  // namespace
