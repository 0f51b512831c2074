// The show's own four modules, as the forge writes them, through the sound library.
#include "platform/clock.h"
#include "runtime/sound.h"
#include "runtime/stages.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::filesystem::path forged_data()
{
    // The path is built straight from the environment value, so KESTLE_DATA must be set before the
    // test runs.
    return std::getenv("KESTLE_DATA");
}

// Reads the whole file as binary and lets libopenmpt work out the playing time, so the test holds
// no table of lengths.
double duration_seconds(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return openmpt::module(bytes).get_duration_seconds();
}

TEST(ShowMusic, EachModulePlaysToItsEndAndThenReadsAsNoMusic)
{
    use_virtual_clock();
    uint8_t channels = 2, sample_size = SAMPLE_SIZE_16_BIT, rate = RATE_44_KHZ;
    uint32_t buffer_size = 4096;
    ASSERT_EQ(INITDSMI(&channels, &sample_size, &rate, 1, 1, 0, DRIVER_DART, &buffer_size, 1), 0);
    SdiFunction start = nullptr;
    DDSACCESSFUNCTION("SDIStartOutput", &start);
    ASSERT_EQ(reinterpret_cast<SdiStartOutputFunction>(start)(), 0);
    for (const char* name : {"MIXOLOG.MTM", "THINGS.S3M", "ZT-KEL.S3M", "NAX.S3M"}) {
        std::filesystem::path file = forged_data() / name;
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        ASSERT_EQ(start_module(file.c_str(), 0), 0) << name;
        EXPECT_GT(current_module->channel_count, 0) << name;
        auto length_ms = static_cast<uint32_t>(duration_seconds(file) * 1000);
        // Stops half a second before the end, then goes half a second past it: a module of 120 s
        // is checked at 119.5 s and at 120.5 s. The subtraction is unsigned, so each module has to
        // last at least 500 ms.
        clock_sleep_ms(length_ms - 500);
        EXPECT_GT(song_position(), 64) << name;
        clock_sleep_ms(1'000);
        EXPECT_EQ(song_position(), -65) << name;
        stop_module();
    }
    CLOSEDSMI();
    use_real_clock();
}

}  // namespace
