// The whole show, from the animation to its end, recorded once without a time limit (the windowed
// recording of record_whole_show.sh): every part starts and ends on its cue, the road part comes last and
// fades to black, and the recording stops with the show. The recorder runs with the leak checker on,
// which looks for leaks once the show has ended: the run ends without any sanitizer report and without
// leaks.
#include "parts/cues.h"
#include "tests/parts/show_support.h"
#include "tests/support/formats_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int FPS = 2;
constexpr long long FRAME_MS = 1000 / FPS;

struct ShowRecording {
    int exit_code = -1;
    std::string errors;  // the recorder's standard error
    std::vector<FrameRow> rows;
    std::vector<uint64_t> hashes;
    std::vector<int> brightest;  // the largest colour component in the picture, 0-255
};

int brightest_component(const RecordedFrame& frame)
{
    int brightest = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            for (uint8_t component : frame.rgb(x, y))
                brightest = std::max<int>(brightest, component);
    return brightest;
}

std::string text_of(const std::filesystem::path& path)
{
    const std::vector<uint8_t> bytes = file_bytes(path);
    return {bytes.begin(), bytes.end()};
}

const ShowRecording& show_recording()
{
    static ShowRecording recording = [] {
        ShowRecording r;
        const std::filesystem::path dir = std::filesystem::path(KESTLE_TEST_RECORDINGS_DIR) / "windowed";
        const std::string code = text_of(dir / "exit-code");
        r.exit_code = code.empty() ? -1 : std::stoi(code);
        r.errors = text_of(dir / "errors.txt");
        r.rows = read_frames_csv(dir / "frames.csv");
        for (const FrameRow& row : r.rows) {
            char name[32];
            std::snprintf(name, sizeof name, "frame%06d.png", row.frame);
            RecordedFrame frame;
            if (!read_recorded_frame(dir / name, frame))
                ADD_FAILURE() << name;
            r.hashes.push_back(picture_hash(frame));
            r.brightest.push_back(brightest_component(frame));
        }
        return r;
    }();
    return recording;
}

int song_position_of(const FrameRow& row) { return row.order * ROWS_PER_ORDER + row.row; }

// Where each module starts: the frames at which the song position falls back to the beginning.
std::vector<size_t> module_starts(const std::vector<FrameRow>& rows)
{
    std::vector<size_t> starts;
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].order >= 0 && (rows[i - 1].order < 0 || song_position_of(rows[i]) + 64 < song_position_of(rows[i - 1])))
            starts.push_back(i);
    return starts;
}

TEST(WholeShow, RunsFromTheAnimationToTheRoadPartsFadeAndTheRecordingStopsThere)
{
    const ShowRecording& show = show_recording();
    // One recording serves every check, so the sanitizers' verdict comes first, in the same test.
    EXPECT_NE(show.errors.find("Processing thread"), std::string::npos) << "the leak checker ran:\n" << show.errors;
    for (const char* report : {"Sanitizer", "runtime error", "ERROR"})
        EXPECT_EQ(show.errors.find(report), std::string::npos) << show.errors;
    ASSERT_EQ(show.exit_code, 0);
    ASSERT_GT(show.rows.size(), 100u);
    for (size_t i = 0; i < show.rows.size(); ++i)
        ASSERT_EQ(show.rows[i].ms, static_cast<long long>(i) * FRAME_MS) << "one frame every half second";

    // The animation first, then the opening music; each later part restarts the song position.
    EXPECT_EQ(show.rows.front().order, -1);
    const std::vector<size_t> starts = module_starts(show.rows);
    ASSERT_GE(starts.size(), 2u) << "the opening music, then at least the road part's";

    // The opening part ends on its cue: its last scene reaches stage 30 after the face scene's cue.
    const size_t road_start = starts.back();
    const FrameRow& opening_end = show.rows[starts[1] - 1];
    if (starts.size() == 2) {
        EXPECT_EQ(opening_end.stage, 30);
        EXPECT_GT(song_position_of(opening_end), FACE_END_AFTER - ROWS_PER_ORDER);
    }
    for (size_t i = starts[0] + 1; i < starts[1]; ++i)
        ASSERT_GE(show.rows[i].stage, show.rows[i - 1].stage) << "stages only move forward";

    // The road part runs 51 credits phases and the four-second fade, then the show ends at once: the last
    // frame, at most half a second before the end, is all but black.
    const double road_seconds = (show.rows.back().ms - show.rows[road_start].ms) / 1000.0;
    EXPECT_NEAR(road_seconds, (51 * 677 / 4.0 + 256) / 64.0, 1.5);
    EXPECT_LE(show.brightest.back(), 40) << "the show ends fading to black";
    for (size_t i = road_start + 4; i + 10 < show.rows.size(); ++i)
        ASSERT_GT(show.brightest[i], 150) << "the ground, the gull and the credits shine at " << show.rows[i].ms << " ms";
    for (size_t i = show.rows.size() - 6; i < show.rows.size(); ++i)
        EXPECT_LT(show.brightest[i], show.brightest[i - 1]) << "fading at " << show.rows[i].ms << " ms";
    // Before the fade the road part's pictures change all the time: the ground moves.
    for (size_t i = road_start + 4; i + 10 < show.rows.size(); ++i)
        ASSERT_NE(show.hashes[i], show.hashes[i + 1]) << "at " << show.rows[i].ms << " ms";
}

}  // namespace
