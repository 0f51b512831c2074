// The show draws at most 70 frames a second, and each frame waits at least the program's own pause.
#include "platform/clock.h"
#include "runtime/frame_pacing.h"
#include "runtime/show.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePacing, WaitsForTheNextSlotOfSeventyASecondAndAtLeastThePause)
{
    struct Case {
        uint64_t now;
        uint32_t pause;
        uint64_t wake;
    };
    // Slots begin at 0, 15, 29, 43, 58, 72, ... (k x 1000 / 70, rounded up).
    const Case cases[] = {
        {0, 0, 15},    // a frame that took no time still waits for the next slot
        {14, 0, 15},   //
        {15, 0, 29},   // a frame ending on a slot boundary waits for the following one
        {0, 5, 15},    // the pause ends inside the first slot
        {10, 5, 15},   // the pause ends exactly on the boundary
        {11, 5, 29},   // the pause runs past the boundary: the slot after it
        {28, 5, 43},   //
        {1000, 0, 1015},
        {999, 0, 1000},
        {5000, 40, 5043},  // a long pause still ends on a boundary
    };
    for (const Case& c : cases)
        EXPECT_EQ(next_frame_slot_ms(c.now, c.pause), c.wake) << "now " << c.now << " pause " << c.pause;
}

// Counts the frames of one virtual second whose drawing takes draw_ms.
int frames_in_a_second(ShowProgram program, uint32_t draw_ms)
{
    use_virtual_clock();
    set_show_program(program);
    int frames = 0;
    while (clock_now_ms() < 1000) {
        run_frame([&] { clock_sleep_ms(draw_ms); });
        ++frames;
    }
    use_real_clock();
    return frames;
}

TEST(FramePacing, FastFramesComeSeventyASecondInEitherProgram)
{
    EXPECT_EQ(frames_in_a_second(SHOW_WINDOWED, 0), 70);
    EXPECT_EQ(frames_in_a_second(SHOW_FULLSCREEN, 0), 70);
    EXPECT_EQ(frames_in_a_second(SHOW_FULLSCREEN, 9), 70);
    // A frame of 11 ms plus the windowed pause of 5 ms misses the next slot: every second slot is used.
    EXPECT_EQ(frames_in_a_second(SHOW_WINDOWED, 11), 35);
    // A frame of 40 ms ends in its third slot and waits only for the next boundary (every 42.9 ms).
    EXPECT_EQ(frames_in_a_second(SHOW_FULLSCREEN, 40), 24);
}

}  // namespace
