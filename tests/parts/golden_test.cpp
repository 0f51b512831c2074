// Golden pictures of the opening: the hashes of recorded frames at a handful of moments, so that no
// change alters what the show looks like unnoticed. When a change of picture is meant, run this test
// with KESTLE_PRINT_GOLDEN=1, look at the frames it names, and paste the table it prints.
#include "tests/parts/show_support.h"
#include "tests/support/formats_support.h"

#include <gtest/gtest.h>

#include <cinttypes>

namespace {

struct Golden {
    long long ms;
    const char* what;
    uint64_t hash;
};

// Recorded at 4 frames a second.
constexpr int GOLDEN_FPS = 4;
const Golden GOLDEN[] = {
    {1000, "the animation", 0xa0bc04fc1ef40a21ull},
    {3000, "the animation", 0x7f42dd11e0a6de61ull},
    {15000, "title: the first piece in place", 0x15c472df4fe48941ull},     // stage 1, stage_ticks 676
    {27000, "title: the logo assembled", 0xb613515729d2838dull},           // stage 1, stage_ticks 1485
    {30000, "title: spinning over \"presents\"", 0x38cb53f57a449ee9ull},  // stage 2, stage_ticks 114
    {32250, "title: fading out", 0xf8f9821a8ec3f505ull},                   // stage 2, stage_ticks 258
    {37000, "logo: rising", 0x2e58575d1d54c64dull},                        // stage 3, stage_ticks 187
    {39500, "logo: tilting", 0x427a1e6753bbca41ull},                       // stage 3, stage_ticks 346
    {41500, "logo: the flash fading into the picture", 0x2f596fc3680f1af1ull},  // stage 4, stage_ticks 14
    {42750, "logo: the zoom", 0x7dd7cac674eae9a5ull},                      // stage 4, stage_ticks 93
};

TEST(GoldenFrames, TheOpeningLooksAsItDid)
{
    ScratchDir out;
    long long last_ms = 0;
    for (const Golden& g : GOLDEN)
        last_ms = std::max(last_ms, g.ms);
    const double seconds = static_cast<double>(last_ms) / 1000 + 0.5;
    ASSERT_EQ(run_recorder(out.path(), "--fps " + std::to_string(GOLDEN_FPS) + " --seconds " +
                                           std::to_string(seconds)),
              0);
    const auto rows = read_frames_csv(out.path() / "frames.csv");
    const bool print = std::getenv("KESTLE_PRINT_GOLDEN") != nullptr;
    for (const Golden& g : GOLDEN) {
        const long long index = g.ms * GOLDEN_FPS / 1000;
        ASSERT_LT(index, static_cast<long long>(rows.size()));
        ASSERT_EQ(rows[index].ms, g.ms) << "golden moments lie on the recording's frame times";
        char name[32];
        std::snprintf(name, sizeof name, "frame%06d.png", rows[index].frame);
        RecordedFrame frame;
        ASSERT_TRUE(read_recorded_frame(out.path() / name, frame)) << name;
        const uint64_t hash = picture_hash(frame);
        if (print)
            std::printf("    {%lld, \"%s\", 0x%016" PRIx64 "ull},  // stage %d, stage_ticks %d\n", g.ms, g.what, hash,
                        rows[index].stage, rows[index].stage_ticks);
        else
            EXPECT_EQ(hash, g.hash) << "the frame at " << g.ms << " ms (" << g.what << ") has changed";
    }
}

}  // namespace
