// Closing the programs at any moment: each part of the show, started with --part, is asked to end at a
// few random moments of its first minute (loading included), as a user would: dkestle's window closed by
// the window manager, fskestle's Q, and fskestle's Q while paused. Each time the program must be gone
// within a second with its exit code.
//
// The moments come from a seed printed with the results; KESTLE_CLOSING_SEED=N repeats a run's moments.
// The four parts run at once, one program per part, each on its own X server where it needs one.
#include "tests/support/child_process.h"
#include "tests/support/x11_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

constexpr const char* TITLE = "Kestle/2 Technology Demo";
constexpr const char* INSTRUCTIONS_END = "unresponsive for 30 seconds then suspend the program.\n";
// Generous for a sanitizer build on a busy machine; the programs are far quicker.
constexpr auto START_LIMIT = 30s;
constexpr auto CLOSE_LIMIT = 1s;
// How long a program late to end is given, so that the result tells a slow end from a hang.
constexpr auto HANG_LIMIT = 10s;
constexpr int PARTS = 4;

// The seed of this test's moments: KESTLE_CLOSING_SEED when set, else a fresh one. Each test mixes in
// its own number, so that one seed repeats every test of a run.
uint32_t closing_seed(uint32_t test)
{
    static const uint32_t base = [] {
        if (const char* text = std::getenv("KESTLE_CLOSING_SEED"); text && *text)
            return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
        return std::random_device{}();
    }();
    std::printf("closing moments from seed %u (KESTLE_CLOSING_SEED=%u repeats them)\n", base, base);
    return base ^ (test * 0x9E3779B9u);
}

// Three moments in a part's first minute, one in each of its stretches: the loading (first 4 s), the
// first scenes (4-20 s) and the rest (20-60 s). Drawn one by one, in order, from the part's own stream.
std::vector<milliseconds> moments_in_first_minute(std::mt19937& random)
{
    std::vector<milliseconds> moments;
    for (auto [from, to] : {std::pair{0, 4000}, std::pair{4000, 20000}, std::pair{20000, 60000}})
        moments.push_back(milliseconds(std::uniform_int_distribution<int>(from, to - 1)(random)));
    return moments;
}

// One request to end a program and what came of it.
struct Closing {
    int part = 0;
    milliseconds moment{};
    std::optional<int> exit_code;  // nothing: still running after the limit
    milliseconds delay{};          // from the request to the program's end
    std::string trouble;           // what went wrong before the request, if anything
};

std::string describe(const Closing& c)
{
    std::ostringstream text;
    text << "part " << c.part << " at " << c.moment.count() << " ms: ";
    if (!c.trouble.empty())
        text << c.trouble;
    else if (c.exit_code)
        text << "exit code " << *c.exit_code << " after " << c.delay.count() << " ms";
    else
        text << "still running " << std::chrono::seconds(HANG_LIMIT).count() << " s after the request";
    return text.str();
}

// Waits for the program's end after a request made at `asked`.
void note_end(ChildProcess& program, std::chrono::steady_clock::time_point asked, Closing& c)
{
    c.exit_code = program.wait_exit(HANG_LIMIT);
    c.delay = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - asked);
}

// Runs `close_part` for parts 1-4 at once, each part at its three moments one after another, and checks
// every result: the exit code, within a second of the request. Prints every delay and the worst.
template <class ClosePart>
void close_every_part(uint32_t test, int expected_code, ClosePart close_part)
{
    const uint32_t seed = closing_seed(test);
    std::mutex results_lock;
    std::vector<Closing> results;
    std::vector<std::thread> parts;
    for (int part = 1; part <= PARTS; ++part) {
        parts.emplace_back([&, part] {
            std::mt19937 random(seed + static_cast<uint32_t>(part));
            for (milliseconds moment : moments_in_first_minute(random)) {
                Closing c;
                c.part = part;
                c.moment = moment;
                close_part(c, random);
                std::lock_guard lock(results_lock);
                results.push_back(c);
            }
        });
    }
    for (std::thread& t : parts)
        t.join();

    milliseconds worst{};
    for (const Closing& c : results) {
        std::printf("  %s\n", describe(c).c_str());
        EXPECT_TRUE(c.trouble.empty()) << describe(c);
        EXPECT_EQ(c.exit_code, expected_code) << describe(c);
        EXPECT_LE(c.delay, CLOSE_LIMIT) << describe(c);
        if (c.exit_code)
            worst = std::max(worst, c.delay);
    }
    std::printf("worst exit delay: %lld ms\n", static_cast<long long>(worst.count()));
}

void sleep_until(std::chrono::steady_clock::time_point moment)
{
    std::this_thread::sleep_until(moment);
}

// dkestle on its own X server. Xvfb's OpenGL is Mesa's: its default driver compiles shaders at start-up
// (seconds of a busy machine's time before the message loop can take a request) and keeps a shader
// cache thread at idle priority that holds the end of the process for as long again. The plain software
// driver has neither, like the desktops' own drivers, and still goes through the program's whole
// presentation.
std::vector<std::pair<std::string, std::optional<std::string>>> windowed_environment(const XvfbDisplay& x)
{
    return {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
            {"GALLIUM_DRIVER", "softpipe"}};
}

TEST(ClosingAtAnyMoment, TheWindowClosedInAnyPartEndsTheWindowedProgramWithinASecond)
{
    close_every_part(1, 0, [](Closing& c, std::mt19937&) {
        XvfbDisplay x(800, 600);
        ChildProcess program({programs_dir() / "dkestle", forged_data_dir(), windowed_environment(x),
                              {"--part", std::to_string(c.part), "--no-dialog", "--scale", "1"}});
        auto window = x.find_window(TITLE, START_LIMIT);
        if (!window) {
            c.trouble = "no window";
            return;
        }
        sleep_until(std::chrono::steady_clock::now() + c.moment);
        if (program.wait_exit(0ms)) {
            c.trouble = "ended before the request with exit code " + std::to_string(*program.wait_exit(0ms));
            return;
        }
        auto asked = std::chrono::steady_clock::now();
        x.ask_to_close(*window);
        note_end(program, asked, c);
    });
}

// fskestle on SDL's dummy video: the show starts with the key after the instructions.
ChildOptions fskestle_at(int part)
{
    return {programs_dir() / "fskestle", forged_data_dir(), {{"SDL_VIDEODRIVER", "dummy"}},
            {"--part", std::to_string(part)}};
}

// Starts fskestle at the part, waits for the moment, types `keys_before` (with a random pause of up to
// a second after each), then Q.
void quit_fullscreen_program(Closing& c, std::mt19937& random, const std::string& keys_before)
{
    ChildProcess program(fskestle_at(c.part));
    std::string text = program.read_output_until(INSTRUCTIONS_END, START_LIMIT);
    if (text.find(INSTRUCTIONS_END) == std::string::npos) {
        c.trouble = "no instructions";
        return;
    }
    program.write_input("\n");
    sleep_until(std::chrono::steady_clock::now() + c.moment);
    for (char key : keys_before) {
        program.write_input(std::string(1, key));
        std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<int>(0, 999)(random)));
    }
    if (auto code = program.wait_exit(0ms)) {
        c.trouble = "ended before Q with exit code " + std::to_string(*code);
        return;
    }
    auto asked = std::chrono::steady_clock::now();
    program.write_input("q");
    note_end(program, asked, c);
}

TEST(ClosingAtAnyMoment, QInAnyPartEndsTheFullScreenProgramWithinASecond)
{
    close_every_part(2, 1, [](Closing& c, std::mt19937& random) { quit_fullscreen_program(c, random, ""); });
}

TEST(ClosingAtAnyMoment, PThenQInAnyPartEndsThePausedFullScreenProgramWithinASecond)
{
    close_every_part(3, 1, [](Closing& c, std::mt19937& random) { quit_fullscreen_program(c, random, "p"); });
}

}  // namespace
