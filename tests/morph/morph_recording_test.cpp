// The show as the recorder writes it across the change from the opening part to the morph part: the
// first portrait follows the opening's last frame without a gap, and the screen's sides are black.
#include "tests/parts/show_support.h"
#include "tests/support/formats_support.h"

#include <gtest/gtest.h>

namespace {

constexpr int FPS = 10;
constexpr int LAST_MORPH_ORDER = 13;  // the morph music never gets further; the opening's does

bool centre_lit(const RecordedFrame& frame)
{
    for (int y = 60; y < 140; ++y)
        for (int x = 120; x < 200; ++x) {
            const auto c = frame.rgb(x, y);
            if (c[0] + c[1] + c[2] > 60)
                return true;
        }
    return false;
}

bool sides_black(const RecordedFrame& frame)
{
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if ((x < 32 || x >= 288) && frame.rgb(x, y) != std::array<uint8_t, 3>{0, 0, 0})
                return false;
    return true;
}

TEST(MorphRecording, TheFirstPortraitFollowsTheOpeningWithoutAGapOnBlackSides)
{
    ScratchDir out;
    ASSERT_EQ(run_recorder(out.path(), "--from 266 --seconds 4 --fps " + std::to_string(FPS)), 0);
    const auto rows = read_frames_csv(out.path() / "frames.csv");
    ASSERT_EQ(rows.size(), 4u * FPS);
    long long opening_end = -1, morph_start = -1;
    for (const FrameRow& row : rows) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%06d.png", row.frame);
        RecordedFrame frame;
        ASSERT_TRUE(read_recorded_frame(out.path() / name, frame)) << name;
        if (row.order > LAST_MORPH_ORDER) {
            opening_end = row.ms;
            continue;
        }
        if (morph_start < 0 && centre_lit(frame))
            morph_start = row.ms;
        if (morph_start >= 0) {
            EXPECT_TRUE(sides_black(frame)) << name;
        }
    }
    ASSERT_GE(opening_end, 0) << "the recording starts in the opening part";
    ASSERT_GE(morph_start, 0) << "the recording reaches the morph part";
    EXPECT_LE(morph_start - opening_end, 1000 / FPS) << "the next frame after the opening shows the first portrait";
}

}  // namespace
