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
