// P while a part loads, in the running full-screen program: the show thread goes on loading until its
// next sleep or poll and may start the part's module meanwhile; the module must not play while the show
// is paused. After R, music and ticks go on together.
//
// The program prints its clock after every key (the KESTLE_CLOCK_REPORT diagnostic); "." is a key that
// does nothing else.
#include "tests/support/child_process.h"
#include "tests/support/clock_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char* INSTRUCTIONS_END = "unresponsive for 30 seconds then suspend the program.\n";

// Types `key` and waits for the clock line it brings.
ClockReading read_clock(ChildProcess& program, const char* key)
{
    const size_t before = clock_readings(program.output()).size();
    program.write_input(key);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (clock_readings(program.output()).size() <= before && std::chrono::steady_clock::now() < deadline)
        program.read_output_until("\x01", 20ms);  // takes in whatever has come (never a \x01)
    const auto readings = clock_readings(program.output());
    EXPECT_GT(readings.size(), before) << "a clock line after the key";
    return readings.empty() ? ClockReading{} : readings.back();
}

TEST(PauseDuringSetUp, APartThatStartsItsModuleWhilePausedStaysSilentUntilResumed)
{
    for (const char* part : {"2", "3", "4"}) {
        SCOPED_TRACE(std::string("--part ") + part);
        ChildProcess program({programs_dir() / "fskestle",
                              forged_data_dir(),
                              {{"SDL_VIDEODRIVER", "dummy"}, {"KESTLE_CLOCK_REPORT", "1"}},
                              {"--part", part, "--mute"}});
        ASSERT_NE(program.read_output_until(INSTRUCTIONS_END, 30s).find(INSTRUCTIONS_END), std::string::npos);
        program.write_input("\n");
        std::this_thread::sleep_for(100ms);  // the part has begun loading
        const ClockReading paused = read_clock(program, "p");
        // Meanwhile the show thread finishes what it was doing, starting the part's module on the way.
        ClockReading last = paused;
        for (int look = 0; look < 8; ++look) {
            std::this_thread::sleep_for(400ms);
            last = read_clock(program, ".");
            EXPECT_EQ(last.ticks, paused.ticks) << "no ticks while paused, look " << look;
            EXPECT_LE(last.song_position, 0) << "no music while paused: at most its start, look " << look;
        }
        const ClockReading resumed = read_clock(program, "r");
        std::this_thread::sleep_for(4s);
        const ClockReading later = read_clock(program, ".");
        EXPECT_GE(later.ticks - resumed.ticks, 200) << "the ticks go on";
        EXPECT_GT(later.song_position, 0) << "the music goes on";
        program.write_input("q");
        EXPECT_EQ(program.wait_exit(10s), 1);
    }
}

}  // namespace
