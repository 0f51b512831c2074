// No wait of the show spins a core: the whole show under the virtual clock, watching for polls that find
// nothing new (no tick, the same song position) with no pause between them. On the real clock a long run
// of such polls is a busy wait; the polls of one frame make a run of a few. The full-screen program's show
// holds every wait of the windowed one and its own (the voxel flight's retrace waits, the terminal's
// fade-out); where the windowed program waits otherwise, it sleeps its own fixed pause.
#include "parts/show_sequence.h"
#include "platform/clock.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "tests/support/child_process.h"
#include "toolkit/graphics.h"
#include "vktbase/vktbase.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A frame polls the ticks and the song position a few times; a wait polls on until its moment comes.
constexpr uint32_t MOST_POLLS_OF_ONE_FRAME = 8;
constexpr uint64_t WHOLE_SHOW_MS = 10 * 60 * 1000;

TEST(BusyWaits, NoWaitOfTheWholeFullScreenShowPollsWithoutAPause)
{
    std::filesystem::current_path(forged_data_dir());
    use_virtual_clock();
    VKTBASESetRetraceClock(clock_now_ms, clock_sleep_ms);
    set_show_program(SHOW_FULLSCREEN);
    testing::internal::CaptureStdout();  // the program's console texts
    start_fullscreen_timer();
    start_sound();
    run_show();
    testing::internal::GetCapturedStdout();
    VKTBASESetRetraceClock(nullptr, nullptr);

    EXPECT_GT(clock_now_ms(), WHOLE_SHOW_MS) << "the whole show was played";
    const BusyPollRun longest = longest_busy_poll_run();
    EXPECT_LE(longest.polls, MOST_POLLS_OF_ONE_FRAME)
        << "a wait polls without a pause, ending at " << longest.at_ms << " ms into the show";
    use_real_clock();
}

}  // namespace
