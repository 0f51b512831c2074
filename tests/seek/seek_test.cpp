// Seeking in the show as the programs run it: after a seek to a moment the picture is the one a whole
// show has there, pixel for pixel, and the song position is the same to the row; the show then plays on
// in step with the whole show to the next chapter. A seek that leaves a part part-way frees what the part
// held, and a chapter key counts from where the show is going even while it cleans up. Each case is a
// process of its own (the show cannot be stopped otherwise than by leaving it), which the leak checker
// looks through at its end: the show is left by an exception, and what its records hold is theirs.
#include "tests/seek/seek_support.h"

#include "parts/show_seek.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "runtime/frame_lock.h"
#include "runtime/frame_pacing.h"
#include "runtime/show.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "toolkit/text.h"
#include "vktbase/vktbase.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// What comes after the first seek is under way.
enum class Then {
    nothing,
    seek_at_arrival,   // a seek to `then_to` as the first arrives: it leaves that part part-way
    keys_while_going,  // Page Down at the first progress report, and again as the show is announced to go
                       // there (before it has cleaned up): the seek ends two chapters on
};

struct Target {
    const char* what;
    ShowProgram program;
    std::string scene;  // a scene's start (empty: the moment below)
    const char* moment;  // MM:SS
    bool plays_on;       // also compared at the start of the next chapter
    Then then = Then::nothing;
    std::string then_to{};  // a scene's start, or a moment MM:SS
};

std::ostream& operator<<(std::ostream& out, const Target& target) { return out << target.what; }

const Target TARGETS[] = {
    {"title_start", SHOW_WINDOWED, "title", "", true},
    {"morphs_start", SHOW_WINDOWED, "morphs", "", false},
    {"ship_start", SHOW_WINDOWED, "ship fly-by", "", false},
    {"road_start", SHOW_WINDOWED, "road and credits", "", false},
    {"inside_trails", SHOW_WINDOWED, "", "2:20", true},
    {"inside_morphs", SHOW_WINDOWED, "", "5:30", true},  // and on into the next part
    {"inside_landscape_scan", SHOW_WINDOWED, "", "7:10", true},
    {"inside_credits", SHOW_WINDOWED, "", "11:30", false},
    {"inside_voxel_flight", SHOW_FULLSCREEN, "", "1:00", true},
    // Scenes whose frames a fast-forward leaves undrawn until the last second before the moment.
    {"inside_rubber_picture", SHOW_WINDOWED, "", "1:20", true},
    {"inside_ice", SHOW_WINDOWED, "", "3:30", false},
    {"inside_face", SHOW_WINDOWED, "", "4:20", false},
    {"inside_ship_fly_by", SHOW_WINDOWED, "", "9:00", false},
    {"inside_cloning", SHOW_WINDOWED, "", "10:20", true},
    // The later parts of the full-screen show.
    {"fullscreen_morphs_start", SHOW_FULLSCREEN, "morphs", "", false},
    {"fullscreen_globe_start", SHOW_FULLSCREEN, "globe", "", false},
    {"fullscreen_road_start", SHOW_FULLSCREEN, "road and credits", "", false},
    // A seek that leaves each part part-way, with its pictures and tables loaded, for another moment of the
    // same part, whose set-up then loads them again.
    {"leaving_the_opening", SHOW_WINDOWED, "title", "", false, Then::seek_at_arrival, "logo"},
    {"leaving_the_voxel_flight", SHOW_FULLSCREEN, "", "1:00", false, Then::seek_at_arrival, "voxel landscape"},
    {"leaving_the_morphs", SHOW_WINDOWED, "morphs", "", false, Then::seek_at_arrival, "5:30"},
    {"leaving_the_landscape_scan", SHOW_WINDOWED, "", "7:10", false, Then::seek_at_arrival, "globe"},
    {"leaving_the_road", SHOW_WINDOWED, "road and credits", "", false, Then::seek_at_arrival, "11:30"},
    {"two_keys_in_a_row", SHOW_WINDOWED, "", "7:10", false, Then::keys_while_going},
};

struct LeaveShow {};

struct Picture {
    std::array<uint8_t, 64000> pixels{};
    Palette palette{};
    int song_position = 0;
};

uint8_t g_screen[64000];
Palette g_palette_on_show{};

void palette_hook(int start, int end, const Palette& palette)
{
    for (int i = std::max(start, 0) * 3; i < (std::min(end, 255) + 1) * 3; ++i)
        g_palette_on_show[i] = palette[i];
}

int song_position_heard()
{
    const MusicPosition position = heard_music_position();
    return position.order * 64 + position.row;
}

// The picture on show now, as the recorder takes it: the windowed screen with the palette on show (the
// last one taken with the frame lock free), or what the full-screen library scans out.
void take_picture(ShowProgram program, Picture& picture)
{
    if (program == SHOW_FULLSCREEN)
        VKTBASEScanOut(picture.pixels.data(), picture.palette.data());
    else if (!frame_lock_held()) {
        std::copy_n(g_screen, picture.pixels.size(), picture.pixels.begin());
        picture.palette = g_palette_on_show;
    }
}

void expect_same_as_recorded(ShowProgram program, uint64_t ms, const Picture& picture, const char* when)
{
    SCOPED_TRACE(std::string(when) + " " + chapter_time_text(ms));
    const std::optional<ReferenceMoment> moment = reference_moment(program, ms);
    ASSERT_TRUE(moment) << "the reference has no picture at " << ms << " ms";
    RecordedFrame recorded;
    ASSERT_TRUE(read_recorded_frame(reference_dir(program) / ("moment-" + std::to_string(ms) + ".png"), recorded));
    EXPECT_EQ(differing_pixels(recorded, picture.pixels.data(), picture.palette), 0);
    EXPECT_NEAR(picture.song_position, moment->song_position(), 1) << "song position within one row";
}

class Seek : public testing::TestWithParam<Target> {};

// A moment MM:SS, or a scene's start.
uint64_t moment_of(const ShowChapters& chapters, const std::string& scene)
{
    if (const std::optional<uint64_t> moment = parse_moment(scene))
        return *moment;
    auto found = std::find_if(chapters.chapters.begin(), chapters.chapters.end(),
                              [&](const Chapter& c) { return c.name == scene; });
    EXPECT_NE(found, chapters.chapters.end()) << scene;
    return found != chapters.chapters.end() ? found->ms : 0;
}

TEST_P(Seek, ShowsTheWholeShowsPictureAtTheMomentAndPlaysOnInStep)
{
    const Target& target = GetParam();
    std::filesystem::current_path(forged_data_dir());
    const ShowChapters chapters = chapter_list(target.program);
    ASSERT_FALSE(chapters.chapters.empty());
    const uint64_t first = moment_of(chapters, target.scene.empty() ? target.moment : target.scene);
    // Where the show ends up.
    uint64_t at = first;
    if (target.then == Then::seek_at_arrival)
        at = moment_of(chapters, target.then_to);
    if (target.then == Then::keys_while_going) {
        const size_t two_on = static_cast<size_t>(chapter_at(chapters, first) + 2);
        ASSERT_LT(two_on, chapters.chapters.size());
        at = chapters.chapters[two_on].ms;
    }
    const int chapter = chapter_at(chapters, at);
    std::optional<uint64_t> next;
    if (target.plays_on && chapter + 1 < static_cast<int>(chapters.chapters.size()))
        next = chapters.chapters[static_cast<size_t>(chapter + 1)].ms;

    // The program's set-up, without a display: the windowed screen, or the full-screen library's.
    set_show_program(target.program);
    if (target.program == SHOW_WINDOWED) {
        create_frame_lock();
        init_graphics(g_screen, 320, 200, VIDEO_WINDOWED);
        set_palette_hook(palette_hook);
        set_text_color(15);
    } else {
        VKTBASESetRetraceClock(clock_now_ms, clock_sleep_ms);
    }
    use_show_chapters(chapters);
    keep_virtual_clock_after_seek(true);

    std::optional<Picture> arrived;
    std::optional<Picture> arrived_first;  // seek_at_arrival: at the first moment
    int announced = 0;
    bool key_at_progress = false;
    set_seek_reporter([&](const SeekReport& report) {
        if (report.event == SeekEvent::fast_forward_begins) {
            if (target.then == Then::keys_while_going && ++announced == 2)
                request_seek_by_chapter(1);
            return;
        }
        if (report.event == SeekEvent::progress) {
            if (target.then == Then::keys_while_going && !key_at_progress) {
                key_at_progress = true;
                request_seek_by_chapter(1);
            }
            return;
        }
        Picture picture;
        std::copy_n(report.pixels, picture.pixels.size(), picture.pixels.begin());
        picture.palette = *report.palette;
        picture.song_position = song_position_heard();
        if (target.then == Then::seek_at_arrival && !arrived_first) {
            arrived_first = picture;
            request_seek(at);
            return;
        }
        EXPECT_EQ(report.target_ms, at);
        arrived = picture;
        if (!next)
            throw LeaveShow{};
    });
    // After the moment, the picture at the next chapter's start, taken as the recorder takes it.
    Picture latest;
    std::optional<Picture> at_next;
    if (next) {
        follow_virtual_clock([&](uint64_t now) {
            if (!arrived || at_next || now + 1000 < *next)
                return;
            take_picture(target.program, latest);
            if (now > *next) {
                at_next = latest;
                at_next->song_position = song_position_heard();
            }
        });
        set_frame_observer([&] {
            if (at_next)
                throw LeaveShow{};
        });
    }
    try {
        play_show(first);
    } catch (const LeaveShow&) {
    }
    set_frame_observer(nullptr);
    if (target.then == Then::seek_at_arrival) {
        ASSERT_TRUE(arrived_first) << "the first seek arrived";
        expect_same_as_recorded(target.program, first, *arrived_first, "at the first moment");
    }
    if (target.then == Then::keys_while_going)
        EXPECT_EQ(announced, 3) << "the first seek, and one for each key";
    ASSERT_TRUE(arrived) << "the seek arrived";
    expect_same_as_recorded(target.program, at, *arrived, "at the moment");
    if (next) {
        ASSERT_TRUE(at_next) << "the show played on to the next chapter";
        expect_same_as_recorded(target.program, *next, *at_next, "at the next chapter");
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Seek, testing::ValuesIn(TARGETS),
                         [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.what); });

}  // namespace
