#include "platform/clock.h"
#include "runtime/show.h"
#include "tests/support/formats_support.h"
#include "toolkit/fli.h"
#include "toolkit/graphics.h"
#include "tools/writers/fli_writer.h"

#include <gtest/gtest.h>

namespace {

// Each frame of the animation is one colour: frame f is all f + 1.
FliAnimation single_colour_frames(FliFormat format, int count, uint32_t delay_ms)
{
    FliAnimation animation{.format = format, .width = 320, .height = 200, .delay_ms = delay_ms};
    for (int f = 0; f < count; ++f)
        animation.frames.push_back({std::vector<uint8_t>(320 * 200, static_cast<uint8_t>(f + 1)), Palette{}});
    return animation;
}

class PlayAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        use_virtual_clock();
        screen.reset(new_block(320, 200));
        set_draw_target(screen.get());
        std::fill(screen->pixels(), screen->pixels() + 320 * 200, 77);
        // Whenever the show waits, note the time and the colour on show.
        follower = follow_virtual_clock([this](uint64_t now) { shown.push_back({now, screen->pixels()[0]}); });
    }
    void TearDown() override
    {
        unfollow_virtual_clock(follower);
        reset_draw_target();
        use_real_clock();
    }

    struct Shown {
        uint64_t at_ms;
        int colour;
        bool operator==(const Shown&) const = default;
    };

    ScratchDir scratch;
    BlockPtr screen;
    int follower = 0;
    std::vector<Shown> shown;
};

TEST_F(PlayAnimationTest, EachFrameStaysForTheFileDelayThenTheScreenIsCleared)
{
    struct Case {
        FliFormat format;
        uint32_t delay_written, delay_ms;
    };
    // FLI stores 1/70 s (40 ms is stored as 3, read back as 43); a speed of 0 still waits 1 ms.
    for (Case c : {Case{FliFormat::flc, 40, 40}, Case{FliFormat::fli, 40, 43}, Case{FliFormat::flc, 0, 1}}) {
        shown.clear();
        std::string path = scratch.write("tavrik.fli", encode_fli(single_colour_frames(c.format, 3, c.delay_written)));
        uint64_t start = clock_now_ms();
        play_animation(path.c_str());
        const uint64_t d = c.delay_ms;
        // Frames 1, 2, 3, then the ring frame (frame 1 again), each shown for the delay.
        EXPECT_EQ(shown, (std::vector<Shown>{{start + d, 1}, {start + 2 * d, 2}, {start + 3 * d, 3}, {start + 4 * d, 1}}));
        EXPECT_EQ(screen->pixels()[0], 0);
        EXPECT_EQ(screen->pixels()[320 * 200 - 1], 0);
        EXPECT_EQ(next_fli_frame(), FLI_BAD_FRAME) << "the player is closed";
    }
}

TEST_F(PlayAnimationTest, MissingOrBrokenAnimationGoesStraightOn)
{
    uint64_t start = clock_now_ms();
    play_animation(scratch.file("tavrik.fli").c_str());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(clock_now_ms(), start);
    EXPECT_EQ(screen->pixels()[0], 0);

    // The second frame holds an unknown chunk: the first frame shows, then playback stops.
    std::vector<std::vector<uint8_t>> records{
        fli_record(std::vector<std::vector<uint8_t>>{fli_chunk(16, std::vector<uint8_t>(320 * 200, 5))}),
        fli_record(std::vector<std::vector<uint8_t>>{fli_chunk(5, {})}),
        fli_record(std::vector<std::vector<uint8_t>>{}),
    };
    std::string path = scratch.write("broken.fli", fli_file(FliFormat::flc, 2, 320, 200, 25, records));
    start = clock_now_ms();
    play_animation(path.c_str());
    EXPECT_EQ(shown, (std::vector<Shown>{{start + 25, 5}}));
    EXPECT_EQ(screen->pixels()[0], 0);
}

}  // namespace
