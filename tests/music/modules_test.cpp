// The show's four modules as the forge writes them, measured by listening: levels, silences, the cue hits
// and the lengths the scenes need.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <unistd.h>

#include "parts/cues.h"
#include "tests/music/audio.h"

namespace {

// KESTLE_DATA, when set, overrides the built-in directory, so the same tests can run against
// modules stored elsewhere.
std::string data_path(const std::string& name)
{
    const char* dir = std::getenv("KESTLE_DATA");
    return std::string(dir ? dir : MUSIC_TEST_DATA) + "/" + name;
}

// What one module is expected to satisfy. Positions use the numbering that render() records, order
// × 64 + row, because they are looked up with time_of().
struct ModuleCase {
    const char* name;
    int min_orders, max_orders;
    int tempo;
    int silent_from;          // song position from which silence is by design (the closing tail); -1 none
    std::vector<int> cues;    // song positions that must carry a hit
};

std::vector<int> opening_cues()
{
    // The first cue is row 0 of the order after TITLE_SPIN_AFTER_ORDER; the others are already
    // song positions.
    std::vector<int> cues = {song_position(TITLE_SPIN_AFTER_ORDER + 1, 0), LOGO_FLASH_AFTER, VOXEL_END_AFTER,
                             RUBBER_WOBBLE_AFTER, TRAILS_RETURN_AFTER, TRAILS_END_AFTER, FACE_END_AFTER};
    cues.insert(cues.end(), RUBBER_LIGHTS_OUT.begin(), RUBBER_LIGHTS_OUT.end());
    for (int i = 0; i < TRAILS_CUE_COUNT; ++i)
        cues.push_back(TRAILS_CUES[static_cast<size_t>(i)].position);
    return cues;
}

std::vector<int> planet_scan_cues()
{
    std::vector<int> cues = {LANDSCAPE_SCAN_END_AFTER, SHIP_END_AFTER, CLONE_END_AFTER};
    cues.insert(cues.end(), SCAN_RESULT_LINES_AT.begin(), SCAN_RESULT_LINES_AT.end());
    return cues;
}

const ModuleCase& module_case(const std::string& name)
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // In the first three entries the silent tail is the final order, such as order 35 of 36; the
    // last entry has no tail and may vary in length.
    static const std::vector<ModuleCase> cases = {
        {OPENING_MODULE, 36, 36, 125, song_position(35, 0), opening_cues()},
        {MORPH_MODULE, MORPH_END_ORDER + 1, MORPH_END_ORDER + 1, 125, song_position(MORPH_END_ORDER, 0), {}},
        {PLANET_SCAN_MODULE, 36, 36, 125, song_position(35, 0), planet_scan_cues()},
        {ROAD_MODULE, 20, 30, 100, -1, {}},
    };
    // name is a std::string, so this compares text and not pointers.
    for (const auto& c : cases)
        if (name == c.name)
            return c;
    throw std::invalid_argument(name);
}

class ForgedModule : public testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(ForgedModule, PlaysAtItsPaceWithTheOrdersItsPartNeeds)
{
    const ModuleCase& c = module_case(GetParam());
    std::vector<uint8_t> bytes = read_file(data_path(c.name));
    // Stops here on a missing file, before the player is handed an empty buffer.
    ASSERT_FALSE(bytes.empty()) << data_path(c.name);
    openmpt::module module(bytes);
    EXPECT_GE(module.get_num_orders(), c.min_orders);
    EXPECT_LE(module.get_num_orders(), c.max_orders);
    EXPECT_EQ(module.get_metadata("warnings"), "");
    for (int p = 0; p < module.get_num_patterns(); ++p)
        EXPECT_EQ(module.get_pattern_num_rows(p), ROWS_PER_ORDER);
    // Every row lasts 6 ticks of 2.5 / tempo seconds, all the way through.
    double row = 6 * 2.5 / c.tempo;
    // At tempo 125 a row lasts 0.12 s, so 36 orders take 36 × 64 × 0.12 = 276.48 s. One skipped
    // row would already exceed the 0.05 s tolerance, as would a stray tempo change of any length.
    EXPECT_NEAR(module.get_duration_seconds(), module.get_num_orders() * 64 * row, 0.05);
}

TEST_P(ForgedModule, LevelsStayCleanAndNothingFallsSilentByAccident)
{
    const ModuleCase& c = module_case(GetParam());
    Rendered audio = render(read_file(data_path(c.name)));
    ASSERT_FALSE(audio.left.empty());
    // 0.3 dB below full scale is about 0.966.
    const double ceiling = std::pow(10.0, -0.3 / 20.0);
    EXPECT_LT(peak(audio.left), ceiling);
    EXPECT_LT(peak(audio.right), ceiling);
    // A mean away from zero is a constant offset, which uses up headroom without being heard.
    EXPECT_LT(std::fabs(mean(audio.left)), 0.003);
    EXPECT_LT(std::fabs(mean(audio.right)), 0.003);
    // Without a silent tail the limit lies far beyond any module's length, so the whole rendering
    // is searched.
    double end = c.silent_from >= 0 ? time_of(audio, c.silent_from) : 1e9;
    EXPECT_LT(longest_silence(audio, 0.0, end), 2.0);
}

TEST_P(ForgedModule, DrumsStrikeOnTheCueRows)
{
    const ModuleCase& c = module_case(GetParam());
    // Modules with an empty cue list are reported as skipped rather than passed.
    if (c.cues.empty())
        GTEST_SKIP() << "no scene waits on this module's rows";
    Rendered audio = render(read_file(data_path(c.name)));
    std::vector<double> flux = onset_strength(audio);
    // A hit must reach 2.5 times the median flux, the same factor the OnsetFinder test uses to
    // show that quiet rows stay below it.
    for (int cue : c.cues)
        EXPECT_TRUE(onset_near(audio, flux, cue, 2.5)) << "no hit within a row of song position " << cue;
}

// Test names may hold only letters, digits and underscores, so the dot and any hyphen in a file
// name are replaced: ZT-KEL.S3M becomes ZT_KEL_S3M.
INSTANTIATE_TEST_SUITE_P(Show, ForgedModule, testing::Values(OPENING_MODULE, MORPH_MODULE, PLANET_SCAN_MODULE, ROAD_MODULE),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(ForgedModules, LoudnessMatchesAcrossTheFour)
{
    std::vector<double> levels;
    for (const char* name : {OPENING_MODULE, MORPH_MODULE, PLANET_SCAN_MODULE, ROAD_MODULE}) {
        Rendered audio = render(read_file(data_path(name)));
        // Whole-file level of the left channel, silent tail included.
        levels.push_back(rms_db(audio.left));
    }
    double average = std::accumulate(levels.begin(), levels.end(), 0.0) / static_cast<double>(levels.size());
    // Within 2 dB of the average, so two modules can differ by at most 4 dB. The bounds below stop
    // all four from drifting together.
    for (double level : levels)
        EXPECT_NEAR(level, average, 2.0);
    EXPECT_GT(average, -24.0);
    EXPECT_LT(average, -14.0);
}

TEST(ForgedModules, FinaleLoopsWithoutAGap)
{
    std::vector<uint8_t> bytes = read_file(data_path(ROAD_MODULE));
    openmpt::module module(bytes);
    const double length = module.get_duration_seconds();
    // At tempo 100 an order lasts 9.6 s, so the 240 s ceiling is tighter than the 30 orders (288
    // s) the table allows.
    EXPECT_GT(length, 180.0);
    EXPECT_LT(length, 240.0);
    Rendered audio = render(bytes, 10.0);
    // Covers ten seconds on both sides of the loop point. Silence is counted in 50 ms windows, so
    // five quiet ones in a row (0.25 s) still pass.
    EXPECT_LT(longest_silence(audio, length - 10.0, length + 10.0), 0.3);
    // Compares the two seconds before the loop point with the two after it; 6 dB is about a factor
    // of two in amplitude.
    const size_t seam = static_cast<size_t>(length * audio.rate), span = static_cast<size_t>(2 * audio.rate);
    EXPECT_NEAR(rms_db(audio.left, seam - span, seam), rms_db(audio.left, seam, seam + span), 6.0);
    EXPECT_EQ(time_of(audio, 0) , 0.0);
    EXPECT_GT(audio.row_position.size(), static_cast<size_t>(module.get_num_orders() * 64));  // played on past the end
}

// The onset finder itself: in the opening's intro only a pad and slow plucks play, so most of its rows
// must not count as hits, while the flash must.
TEST(OnsetFinder, FindsHitsAndOnlyHits)
{
    std::vector<uint8_t> bytes = read_file(data_path(OPENING_MODULE));
    Rendered audio = render(bytes);
    std::vector<double> flux = onset_strength(audio);
    int quiet = 0;
    // Seven rows of the first order, 4 to 52. Steps of 8 keep their search ranges, about one row
    // either way, from overlapping.
    for (int p = 4; p < 60; p += 8)
        quiet += onset_near(audio, flux, p, 2.5) ? 0 : 1;
    EXPECT_GE(quiet, 5);
    EXPECT_TRUE(onset_near(audio, flux, LOGO_FLASH_AFTER, 2.5));
}

TEST(Forge, MusicIsTheSameEveryRun)
{
    const char* bin = std::getenv("KESTLE_BIN");
    if (!bin)
        bin = MUSIC_TEST_BIN;
    // The process id keeps parallel runs out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("music_again_" + std::to_string(::getpid()));
    std::string command = std::string(bin) + "/kestle-forge '" + dir.string() + "' MIXOLOG.MTM THINGS.S3M ZT-KEL.S3M NAX.S3M > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Compares whole files byte by byte. A module the forge did not write reads as empty and so
    // differs from the stored one.
    for (const char* name : {OPENING_MODULE, MORPH_MODULE, PLANET_SCAN_MODULE, ROAD_MODULE})
        EXPECT_EQ(read_file((dir / name).string()), read_file(data_path(name))) << name;
    // Mismatches above do not end the test, so the directory is removed after them too.
    std::filesystem::remove_all(dir);
}
