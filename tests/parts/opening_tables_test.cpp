// The opening part's tables: truncated toward zero, with the part's own approximations of pi, so the
// peaks are 255 rather than 256 and the voxel ray steps of negative cosines round up.
#include "parts/opening_state.h"

#include <gtest/gtest.h>

namespace {

TEST(OpeningTables, HoldTheTruncatedValuesTheScenesExpect)
{
    build_opening_tables();
    const OpeningTables& t = opening_tables();
    struct Case {
        const char* table;
        const std::span<const int> values;
        int index;
        int expected;
    };
    const Case cases[] = {
        {"cosine_1280", t.cosine_1280, 0, 256},
        {"sine_1280", t.sine_1280, 0, 0},
        {"sine_1280", t.sine_1280, 320, 255},       // a quarter turn falls just short of 1
        {"cosine_1280", t.cosine_1280, 320, 0},
        {"cosine_1280", t.cosine_1280, 640, -255},  // truncated toward zero, not down
        {"sine_1280", t.sine_1280, 960, -255},
        {"sine_1280", t.sine_1280, 1279, -1},
        {"ray_step_x", t.ray_step_x, 0, 96},        // 256 x 24 / 64
        {"ray_step_x", t.ray_step_x, 640, -95},     // -255 x 24 / 64 = -95.6
        {"ray_step_y", t.ray_step_y, 320, 95},
        {"reciprocal_1024", t.reciprocal_1024, 0, 2024},
        {"reciprocal_1024", t.reciprocal_1024, 1, 1012},
        {"reciprocal_1024", t.reciprocal_1024, 1023, 1},
        {"sine_360", t.sine_360, 30, 127},          // 3.1415 for pi: sin 30 degrees is 0.49999
        {"cosine_360", t.cosine_360, 60, 128},
        {"sine_360", t.sine_360, 90, 255},
        {"cosine_360", t.cosine_360, 90, 0},
        {"cosine_360", t.cosine_360, 180, -255},
        {"sine_360", t.sine_360, 270, -255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.values[c.index], c.expected) << c.table << "[" << c.index << "]";
    }
}

}  // namespace
