// kestle-record on the forged data: what it writes, that it writes it the same way every time, and
// that it refuses command lines it cannot follow.
#include "tests/parts/show_support.h"
#include "tests/support/formats_support.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace fs = std::filesystem;

std::set<std::string> file_names(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST(Recorder, TwoRunsWithTheSameArgumentsWriteIdenticalFiles)
{
    ScratchDir first;
    ScratchDir second;
    const std::string options = "--from 21.5 --seconds 2 --fps 15 --wav";
    ASSERT_EQ(run_recorder(first.path(), options), 0);
    ASSERT_EQ(run_recorder(second.path(), options), 0);
    const auto names = file_names(first.path());
    ASSERT_EQ(names, file_names(second.path()));
    EXPECT_EQ(names.size(), 30u + 3u);  // frames, frames.csv, parts.csv, audio.wav
    for (const std::string& name : names) {
        EXPECT_EQ(file_bytes(first.path() / name), file_bytes(second.path() / name)) << name;
    }
}

TEST(Recorder, FramesCsvListsEveryWrittenFrameWithTheShowsTimeAndPosition)
{
    ScratchDir out;
    ASSERT_EQ(run_recorder(out.path(), "--seconds 3 --fps 20"), 0);
    std::string header;
    const auto rows = read_frames_csv(out.path() / "frames.csv", &header);
    EXPECT_EQ(header, "frame,ms,order,row,stage,stage_ticks,scene");
    ASSERT_EQ(rows.size(), 60u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].frame, static_cast<int>(i) + 1);
        EXPECT_EQ(rows[i].ms, static_cast<long long>(i) * 50);
        RecordedFrame frame;
        EXPECT_TRUE(read_recorded_frame(out.path() / ("frame" + std::string(6 - std::to_string(i + 1).size(), '0') +
                                                      std::to_string(i + 1) + ".png"),
                                        frame));
        EXPECT_EQ(frame.width, 320);
        EXPECT_EQ(frame.height, 200);
    }
    // The show opens with the animation: nothing plays yet and no scene has begun.
    EXPECT_EQ(rows.front().order, -1);
    EXPECT_EQ(rows.front().row, -1);
    EXPECT_EQ(rows.front().stage, 0);
}

TEST(Recorder, FastForwardsToFromAndStopsAfterSeconds)
{
    ScratchDir out;
    ASSERT_EQ(run_recorder(out.path(), "--from 30 --seconds 0.5 --fps 10 --wav"), 0);
    const auto rows = read_frames_csv(out.path() / "frames.csv");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.front().frame, 1);
    EXPECT_EQ(rows.front().ms, 30000);
    EXPECT_EQ(rows.back().ms, 30400);
    // By then the opening music plays and the title or logo scene runs.
    EXPECT_GE(rows.front().order, 0);
    EXPECT_GE(rows.front().stage, 1);
    // Half a second of music at the rate in the header, not silent.
    const auto wav = file_bytes(out.path() / "audio.wav");
    ASSERT_GE(wav.size(), 44u);
    const uint32_t rate = le32(wav, 24);
    const uint32_t bytes_per_frame = wav[32] | wav[33] << 8;
    EXPECT_EQ(le32(wav, 40), rate / 2 * bytes_per_frame);
    EXPECT_EQ(wav.size(), 44u + le32(wav, 40));
    bool sound = false;
    for (size_t i = 44; i + 1 < wav.size() && !sound; i += 2)
        sound = wav[i] != 0 || wav[i + 1] != 0;
    EXPECT_TRUE(sound);
}

TEST(Recorder, MakesAVideoWhenFfmpegIsThere)
{
    if (run_command("command -v ffmpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    ScratchDir out;
    ASSERT_EQ(run_recorder(out.path(), "--from 24 --seconds 1 --fps 10 --mp4"), 0);
    EXPECT_TRUE(fs::exists(out.path() / "show.mp4"));
    EXPECT_GT(fs::file_size(out.path() / "show.mp4"), 1000u);
    EXPECT_FALSE(fs::exists(out.path() / "audio.wav")) << "the music goes into the video only";
}

TEST(Recorder, RefusesCommandLinesItCannotFollow)
{
    ScratchDir out;
    const std::string outdir = "'" + out.path().string() + "'";
    const std::string recorder = "'" + program_path("kestle-record").string() + "' ";
    const char* bad[] = {
        "",                                  // no OUTDIR
        "--fps 0",                           //
        "--fps 2.5",                         //
        "--seconds 0",                       //
        "--seconds -3",                      //
        "--from soon",                       //
        "--fps",                             // a value missing
        "--loud",                            // not an option
        "--chapters --fullscreen --fps 2",   // the full-screen show gives chapters only
        "--chapters --flash-report x.csv",   // a report comes from frames: --fps
        "--fullscreen",                      // with --chapters only
    };
    for (const char* options : bad) {
        const std::string command =
            recorder + (std::string(options).empty() ? "" : outdir + " ") + options + " >/dev/null 2>&1";
        EXPECT_EQ(run_command(command), 2) << options;
    }
    EXPECT_EQ(run_command(recorder + outdir + " " + outdir + " >/dev/null 2>&1"), 2) << "two OUTDIRs";
}

}  // namespace
