// A pause storm in the running full-screen program: 200 P/R cycles at random intervals, then its ticks
// and its song position must be as far apart as in a run of the same part without pauses.
//
// Both programs run at once, started together, and print their clock after every key (the
// KESTLE_CLOCK_REPORT diagnostic). The intervals between keys are log-uniform from 10 ms to 1 s (a
// median of 100 ms, a mean of 215 ms: the 400 intervals take about 90 s), from a seed printed with the
// results; KESTLE_STORM_SEED=N repeats a run.
#include "tests/support/child_process.h"
#include "tests/support/clock_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

constexpr const char* INSTRUCTIONS_END = "unresponsive for 30 seconds then suspend the program.\n";
constexpr auto START_LIMIT = 30s;
constexpr int CYCLES = 200;
// The planet-scan part: its song plays for four and a half minutes at speed 6, tempo 125, so a row
// lasts 6 x 2.5 / 125 s = 120 ms, 7.68 ticks of 64.0015 a second.
constexpr int STORM_PART = 3;
constexpr double TICKS_PER_ROW = 0.120 * 64.0015;
// How far the paused run may stray from the steady one. Each pause starts and ends on the tick clock's
// 15.6 ms grid and on the output's 20 ms buffers, a random tick and buffer more or less each time: after
// 200 pauses that adds up to some 1.2 rows (one standard deviation), and on a busy machine the two runs'
// ticks fall behind their songs by different amounts (a late timer wait makes the ticks late). Pauses
// that let the ticks or the music run on would put them some 45 s, 370 rows, apart.
constexpr double STORM_TOLERANCE_ROWS = 10;
// Readings of the clock before and after the storm, one a key, a little more than the keyboard's
// 32 ms poll apart: 40 of them span about 16 rows, so their mean does not depend on where in a row
// the readings fell.
constexpr int READINGS = 40;
constexpr auto READING_INTERVAL = 50ms;

uint32_t storm_seed()
{
    uint32_t seed = std::random_device{}();
    if (const char* text = std::getenv("KESTLE_STORM_SEED"); text && *text)
        seed = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    std::printf("pause storm from seed %u (KESTLE_STORM_SEED=%u repeats it)\n", seed, seed);
    return seed;
}

// Reads the program's output until it has printed `count` clock lines; false when the time runs out.
bool wait_for_readings(ChildProcess& program, size_t count, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (clock_readings(program.output()).size() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        program.read_output_until("\x01", 20ms);  // takes in whatever has come (never a \x01)
    }
    return true;
}

// How far the ticks are ahead of the song, in ticks, over a stretch of readings: ticks less the ticks
// the rows heard stand for, averaged.
double ticks_ahead_of_song(const std::vector<ClockReading>& readings, size_t first, size_t count)
{
    double sum = 0;
    for (size_t i = first; i < first + count; ++i)
        sum += static_cast<double>(readings[i].ticks) - readings[i].song_position * TICKS_PER_ROW;
    return sum / static_cast<double>(count);
}

ChildOptions fskestle_reporting()
{
    return {programs_dir() / "fskestle",
            forged_data_dir(),
            {{"SDL_VIDEODRIVER", "dummy"}, {"KESTLE_CLOCK_REPORT", "1"}},
            // Silent output: the music keeps real time as exactly as the tick clock does, whatever the
            // machine's audio device would do.
            {"--part", std::to_string(STORM_PART), "--mute"}};
}

// Types `key` into both programs READINGS times.
void read_clocks(ChildProcess& a, ChildProcess& b)
{
    for (int i = 0; i < READINGS; ++i) {
        a.write_input(".");
        b.write_input(".");
        std::this_thread::sleep_for(READING_INTERVAL);
    }
}

TEST(PauseStorm, TwoHundredPausesAtRandomIntervalsKeepTicksAndSongPositionInStep)
{
    std::mt19937 random(storm_seed());
    std::uniform_real_distribution<double> log_interval(std::log(10.0), std::log(1000.0));

    ChildProcess stormed(fskestle_reporting());
    ChildProcess steady(fskestle_reporting());
    for (ChildProcess* program : {&stormed, &steady})
        ASSERT_NE(program->read_output_until(INSTRUCTIONS_END, START_LIMIT).find(INSTRUCTIONS_END),
                  std::string::npos);
    stormed.write_input("\n");
    steady.write_input("\n");

    // The part's song has begun in both once a key shows a song position.
    size_t looks = 0;
    auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
    for (bool playing = false; !playing;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the part's music does not start";
        std::this_thread::sleep_for(500ms);
        stormed.write_input(".");
        steady.write_input(".");
        ++looks;
        ASSERT_TRUE(wait_for_readings(stormed, looks, 5s));
        ASSERT_TRUE(wait_for_readings(steady, looks, 5s));
        playing = clock_readings(stormed.output()).back().song_position >= 0 &&
                  clock_readings(steady.output()).back().song_position >= 0;
    }

    read_clocks(stormed, steady);
    const size_t before = looks;
    for (int cycle = 0; cycle < CYCLES; ++cycle)
        for (const char* key : {"p", "r"}) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::exp(log_interval(random))));
            stormed.write_input(key);
        }
    std::this_thread::sleep_for(1s);  // the last R taken, and the music heard again
    ASSERT_TRUE(wait_for_readings(stormed, before + READINGS + 2 * CYCLES, 30s)) << "a key was lost";
    const size_t after = before + READINGS + 2 * CYCLES;
    read_clocks(stormed, steady);
    ASSERT_TRUE(wait_for_readings(stormed, after + READINGS, 10s));
    ASSERT_TRUE(wait_for_readings(steady, before + 2 * READINGS, 10s));

    const std::vector<ClockReading> s = clock_readings(stormed.output());
    const std::vector<ClockReading> u = clock_readings(steady.output());
    const double stormed_drift = ticks_ahead_of_song(s, after, READINGS) - ticks_ahead_of_song(s, before, READINGS);
    const double steady_drift =
        ticks_ahead_of_song(u, before + READINGS, READINGS) - ticks_ahead_of_song(u, before, READINGS);
    std::printf("song positions %d -> %d with pauses, %d -> %d without\n", s[before].song_position,
                s[after + READINGS - 1].song_position, u[before].song_position,
                u[before + 2 * READINGS - 1].song_position);
    std::printf("ticks ahead of the song over the storm: %.1f with pauses, %.1f without (a row is %.2f ticks)\n",
                stormed_drift, steady_drift, TICKS_PER_ROW);
    EXPECT_LT(std::abs(stormed_drift - steady_drift), STORM_TOLERANCE_ROWS * TICKS_PER_ROW)
        << "the paused run's ticks and song drifted apart";
    EXPECT_GT(s[after].song_position - s[before].song_position, 100) << "the song went on between the pauses";

    for (ChildProcess* program : {&stormed, &steady}) {
        EXPECT_FALSE(program->wait_exit(0ms)) << "still running";
        program->write_input("q");
        EXPECT_EQ(program->wait_exit(2s), 1);
    }
}

}  // namespace
