// The modules' song positions frame by frame (kestle-record --song-rows), which the web page seeks with
// in place of the sound library's offline output: the list must give the very position that output
// reports after each step of virtual time, and be refused when broken.
#include "tests/seek/seek_support.h"

#include "parts/cues.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "runtime/song_rows.h"

#include <gtest/gtest.h>

namespace {

SongRows song_rows()
{
    std::string problem;
    std::optional<SongRows> rows = read_song_rows((forged_data_dir() / SONG_ROWS_FILE).string(), problem);
    if (!rows) {
        ADD_FAILURE() << problem;
        return {};
    }
    return *rows;
}

int as_song_position(const MusicPosition& p)
{
    return p.order < 0 ? -1 : p.order * 64 + p.row;
}

// Each module played by the sound library under the virtual clock from the moment its output starts, as
// a part's music plays: after every millisecond the position heard is the list's for the frames made.
// The morph part's module is followed to its end; the others for their first minute (a change at a
// frame off by one shows within a few dozen rows).
TEST(SongRows, EachModulesPositionsAreTheOfflineOutputsAfterEveryMillisecond)
{
    const SongRows rows = song_rows();
    ASSERT_EQ(rows.modules.size(), 4u);
    for (const char* file_name : {OPENING_MODULE, MORPH_MODULE, PLANET_SCAN_MODULE, ROAD_MODULE}) {
        SCOPED_TRACE(file_name);
        const ModuleRows* module_rows = find_module_rows(rows, file_name);
        ASSERT_NE(module_rows, nullptr);
        use_virtual_clock();
        jump_virtual_clock(5000);
        uint8_t channels = 2, sample_size = SAMPLE_SIZE_16_BIT, rate = RATE_44_KHZ;
        uint32_t buffer = 4096;
        ASSERT_EQ(INITDSMI(&channels, &sample_size, &rate, 1, 1, 0, DRIVER_DART, &buffer, 1), 0);
        SdiFunction start = nullptr;
        ASSERT_EQ(DDSACCESSFUNCTION("SDIStartOutput", &start), 0);
        ASSERT_EQ(reinterpret_cast<SdiStartOutputFunction>(start)(), 0);
        const std::string path = (forged_data_dir() / file_name).string();
        MusicModule* module = nullptr;
        ASSERT_EQ(AMPLOADMODULE(path.c_str(), 0, &module), 0);
        set_fast_offline_mixing(true);
        AMPPLAYMODULE(module, 0);
        const uint64_t begin = clock_now_ms();
        const bool to_the_end = std::string(file_name) == MORPH_MODULE;
        const uint64_t span_ms = to_the_end ? module_rows->end_frames * 1000 / SONG_ROWS_RATE + 500 : 60000;
        int mismatches = 0;
        for (uint64_t ms = 1; ms <= span_ms && mismatches < 5; ++ms) {
            clock_sleep_ms(1);
            const uint64_t frames = ms * SONG_ROWS_RATE / 1000;
            const int expected = as_song_position(position_after(*module_rows, frames));
            const int heard = as_song_position(heard_music_position());
            if (heard != expected) {
                ADD_FAILURE() << "at " << ms << " ms (" << frames << " frames): heard " << heard << ", listed " << expected;
                ++mismatches;
            }
        }
        EXPECT_EQ(clock_now_ms() - begin, span_ms);
        if (to_the_end)
            EXPECT_EQ(as_song_position(heard_music_position()), -1) << "the module has ended";
        AMPFREEMODULE(module);
        CLOSEDSMI();
        use_real_clock();
    }
}

TEST(SongRows, RowStartsAndTheEndAreLookedUpByFrames)
{
    const ModuleRows rows{"A.S3M", {{0, {0, 0}}, {100, {0, 1}}, {250, {1, 0}}}, 400};
    struct Case {
        uint64_t frames;
        int song_position;
        uint64_t row_start;
    };
    const Case cases[] = {{0, 0, 0}, {99, 0, 0}, {100, 1, 100}, {249, 1, 100}, {250, 64, 250}, {400, 64, 250}, {401, -1, 250}};
    for (const Case& c : cases) {
        EXPECT_EQ(as_song_position(position_after(rows, c.frames)), c.song_position) << c.frames;
        EXPECT_EQ(row_start_frames(rows, c.frames), c.row_start) << c.frames;
    }
}

TEST(SongRows, AWrittenListReadsBackAndABrokenOneIsRefusedWithAReason)
{
    ScratchDir dir;
    const SongRows written{{{"A.S3M", {{0, {0, 0}}, {100, {0, 1}}}, 400}, {"B.MTM", {{0, {0, 0}}}, 50}}};
    ASSERT_TRUE(write_song_rows(dir.file("rows.csv"), written));
    std::string problem;
    const std::optional<SongRows> read = read_song_rows(dir.file("rows.csv"), problem);
    ASSERT_TRUE(read) << problem;
    ASSERT_EQ(read->modules.size(), 2u);
    EXPECT_EQ(read->modules[0].changes.size(), 2u);
    EXPECT_EQ(read->modules[0].changes[1].frames, 100u);
    EXPECT_EQ(read->modules[0].end_frames, 400u);
    EXPECT_EQ(find_module_rows(*read, "B.MTM")->end_frames, 50u);
    EXPECT_EQ(find_module_rows(*read, "C.S3M"), nullptr);

    EXPECT_FALSE(read_song_rows(dir.file("none.csv"), problem));
    EXPECT_NE(problem.find("none.csv"), std::string::npos);
    const std::string header = "module,frames,order,row\n";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no header", "A.S3M,0,0,0\nA.S3M,10,-1,-1\n"},
        {"no modules", header},
        {"no end", header + "A.S3M,0,0,0\nA.S3M,5,0,1\n"},
        {"not starting at 0", header + "A.S3M,3,0,0\nA.S3M,10,-1,-1\n"},
        {"frames going back", header + "A.S3M,0,0,0\nA.S3M,8,0,1\nA.S3M,4,0,2\nA.S3M,10,-1,-1\n"},
        {"another module before the end", header + "A.S3M,0,0,0\nB.S3M,5,0,1\n"},
        {"a module twice", header + "A.S3M,0,0,0\nA.S3M,10,-1,-1\nA.S3M,0,0,0\nA.S3M,10,-1,-1\n"},
        {"a bad number", header + "A.S3M,0,0,x\nA.S3M,10,-1,-1\n"},
        {"a short line", header + "A.S3M,0,0\nA.S3M,10,-1,-1\n"},
    };
    for (const Case& c : cases) {
        dir.write("list.csv", std::vector<uint8_t>(c.text.begin(), c.text.end()));
        problem.clear();
        EXPECT_FALSE(read_song_rows(dir.file("list.csv"), problem)) << c.what;
        EXPECT_FALSE(problem.empty()) << c.what;
    }
}

}  // namespace
