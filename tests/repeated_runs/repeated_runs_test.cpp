// The full-screen program's whole show twice in a row under the virtual clock, as the program's loop runs
// it, each run from virtual time 0, made once for the checks below:
//  - each run must begin from the program's start values, whatever the run before left behind (the
//    library selected, the light scale, the volume, the palettes, the scenes' records ...): every second
//    of the second run must look and sound as the same second of the first;
//  - no wait of the show spins a core: polls that find nothing new (no tick, the same song position) with
//    no pause between them. On the real clock a long run of such polls is a busy wait; the polls of one
//    frame make a run of a few. The full-screen program's show holds every wait of the windowed one and
//    its own (the voxel flight's retrace waits, the terminal's fade-out); where the windowed program waits
//    otherwise, it sleeps its own fixed pause.
#include "frontends/fullscreen/show_runs.h"
#include "engine3d/render.h"
#include "parts/show_sequence.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "tests/support/child_process.h"
#include "tests/support/shown_colours.h"
#include "toolkit/graphics.h"
#include "vktbase/vktbase.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint64_t SAMPLE_EVERY_MS = 1000;
constexpr uint64_t WHOLE_SHOW_MS = 10 * 60 * 1000;
// A frame polls the ticks and the song position a few times; a wait polls on until its moment comes.
constexpr uint32_t MOST_POLLS_OF_ONE_FRAME = 8;

// What a viewer and listener meet at one moment of a run.
struct Sample {
    uint64_t ms = 0;
    uint64_t picture = 0;  // the colours on show, pixel by pixel
    int song = 0;
    int volume = 0;
    float light_scale = 0;

    bool operator==(const Sample&) const = default;
};

struct ShowRun {
    std::vector<Sample> samples;
    uint64_t length_ms = 0;
    BusyPollRun longest_busy_polls;
};

ShowRun* g_run = nullptr;
uint64_t g_next_sample_ms = 0;

Sample sample_now(uint64_t ms)
{
    std::array<uint8_t, 320 * 200> indices{};
    ShownColours colours{};
    VKTBASEScanOut(indices.data(), colours.data());
    const MusicPosition heard = heard_music_position();  // not a poll of the show: time stays where it is
    const int song = heard.order < 0 ? -65 : heard.order * 64 + heard.row;
    return {ms, shown_colours_hash(indices, colours), song, SDIGetVolume(), render_state().light_scale};
}

void take_samples(uint64_t now_ms)
{
    while (g_run != nullptr && g_next_sample_ms <= now_ms) {
        g_run->samples.push_back(sample_now(g_next_sample_ms));
        g_next_sample_ms += SAMPLE_EVERY_MS;
    }
}

// One run as the program's loop makes it: sound started (again, after the first run), the show, the end
// of the run. Virtual time starts at 0 for each run, so that the two runs meet the ticks and the frame
// slots alike.
ShowRun play_one_run(bool first)
{
    ShowRun run;
    use_virtual_clock();
    VKTBASESetRetraceClock(clock_now_ms, clock_sleep_ms);
    testing::internal::CaptureStdout();  // the program's console texts and sound reports
    if (first) {
        start_fullscreen_timer();
        start_sound();
    } else {
        restart_sound_for_next_run();
    }
    testing::internal::GetCapturedStdout();
    g_run = &run;
    g_next_sample_ms = 0;
    run_show();
    run.length_ms = clock_now_ms();
    run.longest_busy_polls = longest_busy_poll_run();
    g_run = nullptr;
    testing::internal::CaptureStdout();
    end_show_run();
    testing::internal::GetCapturedStdout();
    return run;
}

struct TwoRuns {
    ShowRun first, second;
};

const TwoRuns& two_runs()
{
    static const TwoRuns runs = [] {
        std::filesystem::current_path(forged_data_dir());
        set_show_program(SHOW_FULLSCREEN);
        const int follower = follow_virtual_clock(take_samples);
        TwoRuns played;
        played.first = play_one_run(true);
        played.second = play_one_run(false);
        VKTBASESetRetraceClock(nullptr, nullptr);
        unfollow_virtual_clock(follower);
        use_real_clock();
        return played;
    }();
    return runs;
}

TEST(RepeatedRuns, TheSecondRunOfTheFullScreenShowLooksAndSoundsLikeTheFirst)
{
    const ShowRun& first = two_runs().first;
    const ShowRun& second = two_runs().second;

    EXPECT_GT(first.length_ms, WHOLE_SHOW_MS) << "the whole show was played";
    EXPECT_EQ(second.length_ms, first.length_ms);
    ASSERT_GT(first.samples.size(), WHOLE_SHOW_MS / SAMPLE_EVERY_MS);
    const size_t compared = std::min(first.samples.size(), second.samples.size());
    int differences = 0;
    std::string seconds;  // the differing seconds, as ranges
    for (size_t i = 0; i < compared; ++i) {
        const Sample& a = first.samples[i];
        const Sample& b = second.samples[i];
        if (a == b)
            continue;
        const bool continues = i > 0 && !(first.samples[i - 1] == second.samples[i - 1]);
        const bool ends = i + 1 == compared || first.samples[i + 1] == second.samples[i + 1];
        if (!continues)
            seconds += " " + std::to_string(a.ms / 1000);
        if (continues && ends)
            seconds += "-" + std::to_string(a.ms / 1000);
        if (++differences <= 5)
            ADD_FAILURE() << "at " << a.ms / 1000.0 << " s: picture " << std::hex << a.picture << " / " << b.picture
                          << std::dec << ", song position " << a.song << " / " << b.song << ", volume " << a.volume
                          << " / " << b.volume << ", light scale " << a.light_scale << " / " << b.light_scale;
    }
    EXPECT_EQ(differences, 0) << "seconds of the second run unlike the first, of " << compared << ":" << seconds;
}

TEST(BusyWaits, NoWaitOfTheWholeFullScreenShowPollsWithoutAPause)
{
    for (const ShowRun* run : {&two_runs().first, &two_runs().second}) {
        SCOPED_TRACE(run == &two_runs().first ? "first run" : "second run");
        EXPECT_GT(run->length_ms, WHOLE_SHOW_MS) << "the whole show was played";
        EXPECT_LE(run->longest_busy_polls.polls, MOST_POLLS_OF_ONE_FRAME)
            << "a wait polls without a pause, ending at " << run->longest_busy_polls.at_ms << " ms into the show";
    }
}

}  // namespace
