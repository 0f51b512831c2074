// The full-screen library's other services through its exports: the mouse, the screen lock and the modes
// above 320 x 200.
#include "vktbase/vktbase.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Mouse, OpensOnlyWithTheFullScreenWindowAndReadsWhereThePointerIs)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(VKTBASEminit(), 1);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "\n\nMouOpen failed.  rv = 385\n\n\nMouSetDevStatus failed.  rv = 386\n") << "no window, no mouse";
    int32_t x = -1, y = -1, button = -1;
    EXPECT_EQ(mread(&x, &y), 0);
    EXPECT_EQ(x, -1) << "nothing written";
    EXPECT_EQ(mgetevent(&button, &x, &y), 1) << "no mouse: no event can come, so no wait";
    EXPECT_EQ(button, 0);

    ASSERT_NE(VKTSYSTEMFSSetVGA(320, 200), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(VKTBASEminit(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(mread(nullptr, &y), 0);
    EXPECT_EQ(mread(&x, nullptr), 0);
    EXPECT_EQ(msetxy(150, 20), 0) << "row 150, column 20";
    EXPECT_EQ(mread(&x, &y), 1);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 150);
    EXPECT_EQ(VKTBASEmdeinit(), 0);
    EXPECT_EQ(mread(&x, &y), 0) << "closed again";
    VKTSYSTEMFSExitVGA();
}

TEST(ScreenLock, CallsReturnZeroAndLockingWithWaitingReturnsWhenTheWindowIsBack)
{
    EXPECT_EQ(VKTSYSTEMFSWaitForVideo(), 0) << "no full-screen window: nothing to wait for";
    ASSERT_NE(VKTSYSTEMFSSetVGA(320, 200), nullptr);
    EXPECT_EQ(VKTSYSTEMLockVideo(), 0);
    EXPECT_EQ(VKTSYSTEMUnLockVideo(), 0);
    EXPECT_EQ(VKTSYSTEMFSCheckForEscape(), 0);
    EXPECT_EQ(VKTSYSTEMFSWaitForVideo(), 0);
    EXPECT_EQ(VKTSYSTEMFSExitVGA(), 0);
}

// The display's sizes are modes of 8 bits per pixel whatever its own depth: the library scans its 8-bit
// buffer out itself. SDL's dummy display shows 1024 x 768 only.
TEST(SvgaModes, EachSizeTheDisplayShowsIsAModeAndAnyOtherIsReportedOnce)
{
    testing::internal::CaptureStdout();
    uint8_t* large = VKTSYSTEMFSSetVGA(1024, 768);
    ASSERT_NE(large, nullptr) << "the display's own size";
    large[1024 * 768 - 1] = 5;
    std::vector<uint8_t> shown(1024 * 768);
    VKTBASEScanOut(shown.data(), nullptr);
    EXPECT_EQ(shown.back(), 5) << "the program draws into the buffer that is scanned out";
    EXPECT_NE(VKTSYSTEMFSSetVGA(320, 200), nullptr) << "and back to the VGA's mode";
    EXPECT_EQ(VKTSYSTEMFSSetVGA(640, 480), nullptr);
    EXPECT_EQ(VKTSYSTEMFSSetVGA(800, 600), nullptr);
    EXPECT_EQ(VKTSYSTEMFSExitVGA(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Cant find the SVGA mode requested");
}

// The window system delivers a press and a release; the scan-out thread forwards them at its next
// refresh, both at once. Each comes out with its own buttons and position: a click.
TEST(Mouse, APressAndAReleaseWithinOneRefreshComeOutAsAClick)
{
    ASSERT_NE(VKTSYSTEMFSSetVGA(320, 200), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(VKTBASEminit(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The dummy display is 1024 x 768, the window covers it and shows the 4:3 picture over all of it.
    auto button = [](Uint32 type, int x, int y) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        return event;
    };
    SDL_Event events[] = {button(SDL_MOUSEBUTTONDOWN, 512, 384), button(SDL_MOUSEBUTTONUP, 256, 192)};
    ASSERT_EQ(SDL_PeepEvents(events, 2, SDL_ADDEVENT, 0, 0), 2);
    int32_t pressed = -1, x = -1, y = -1;
    // (The pointer's own moves may come first: the warp of another test, the window's appearing.)
    for (int event = 0; event < 8 && pressed != 1; ++event)
        EXPECT_EQ(mgetevent(&pressed, &x, &y), 1);
    EXPECT_EQ(pressed, 1) << "the press, with the left button down";
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(mgetevent(&pressed, &x, &y), 1);
    EXPECT_EQ(pressed, 0) << "the release";
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 50);
    VKTBASEmdeinit();
    VKTSYSTEMFSExitVGA();
}

}  // namespace
