// The windowed program on a desktop of its own (Xvfb), with the forged data and SDL's dummy audio
// driver: the animation, then the opening part, and a clean end whenever the window is closed.
#include "tests/support/child_process.h"
#include "tests/support/x11_display.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr const char* TITLE = "Kestle/2 Technology Demo";
constexpr auto START_LIMIT = 20s;

int lit_pixels(const WindowShot& shot)
{
    int lit = 0;
    for (uint32_t pixel : shot.pixels)
        lit += (pixel & 0xFFFFFF) != 0;
    return lit;
}

TEST(WindowedShow, PlaysTheAnimationThenTheOpeningPartAndClosesCleanlyAtAnyMoment)
{
    struct Moment {
        std::chrono::milliseconds after;  // from the window's appearance
        const char* what;
        bool lit;  // something is drawn at that moment
    };
    const Moment moments[] = {
        {1000ms, "during the animation", true},
        {6000ms, "the opening part has loaded, before the title's first piece", false},
        {14000ms, "the title's first piece flies in", true},
    };
    XvfbDisplay x(1280, 1024);
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.what);
        ChildProcess program({programs_dir() / "dkestle", forged_data_dir(),
                              {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", std::nullopt}, {"SDL_AUDIODRIVER", "dummy"}}});
        auto dialog = x.find_window("Product information", START_LIMIT);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(x.xdotool("windowfocus --sync " + std::to_string(*dialog)));
        std::this_thread::sleep_for(400ms);
        ASSERT_TRUE(x.xdotool("key Return"));
        auto window = x.find_window(TITLE, START_LIMIT);
        ASSERT_TRUE(window);
        std::this_thread::sleep_for(moment.after);
        ASSERT_FALSE(program.wait_exit(0ms)) << "the show runs on";
        if (moment.lit)
            EXPECT_GT(lit_pixels(x.shoot(*window)), 100);
        x.ask_to_close(*window);
        EXPECT_EQ(program.wait_exit(2s), 0) << "closing the window ends the program at once";
    }
}

}  // namespace
