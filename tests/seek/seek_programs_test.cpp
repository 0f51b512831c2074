// Seeking in the real programs in real time, on a private X server: dkestle started at a moment, then
// Page Down three times; each time the next scene comes with its music (the song position the whole show
// has there, reported by KESTLE_CLOCK_REPORT), the window's picture changes, and a close right after a
// seek still ends the program at once with exit code 0. After the show's end, a key plays it again.
#include "tests/seek/seek_support.h"
#include "tests/support/x11_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr const char* TITLE = "Kestle/2 Technology Demo";
// A seek in this build fast-forwards some five times slower than a release build; the machine may be busy.
constexpr auto SEEK_LIMIT = 240s;

ChildOptions dkestle_at(const XvfbDisplay& x, const std::string& moment)
{
    ChildOptions options{programs_dir() / "dkestle", forged_data_dir(),
                         {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
                          {"SDL_AUDIODRIVER", "dummy"}, {"KESTLE_CLOCK_REPORT", "1"}}};
    options.arguments = {"--no-dialog", "--scale", "1", "--data", forged_data_dir().string(), "--at", moment};
    return options;
}

// The line the program prints when a seek arrives at a chapter's start.
std::string arrival_line(const Chapter& chapter)
{
    return "seek: at " + chapter_time_text(chapter.ms) + "  " + chapter.name + ", song position ";
}

int reported_song_position(const std::string& output, const std::string& line)
{
    const size_t at = output.rfind(line);
    return at == std::string::npos ? -1000 : std::stoi(output.substr(at + line.size()));
}

bool press(XvfbDisplay& x, unsigned long window, const char* key)
{
    bool focused = x.xdotool("windowfocus --sync " + std::to_string(window));
    std::this_thread::sleep_for(300ms);
    return focused && x.xdotool(std::string("key ") + key);
}

TEST(SeekingPrograms, PageDownGoesToTheNextScenesWithTheirMusicAndACloseAfterASeekEndsAtOnce)
{
    const ShowChapters chapters = chapter_list(SHOW_WINDOWED);
    // From inside the morphs: the globe, the terminal and the scanning screen are the next three scenes.
    const int morphs = chapter_of_scene(chapters, 2, 0);
    ASSERT_GE(morphs, 0);
    XvfbDisplay x(1024, 768);
    ChildProcess program(dkestle_at(x, "4:40"));
    ASSERT_NE(program.read_output_until("seek: at 04:40.0  morphs", SEEK_LIMIT).find("seek: at 04:40.0"),
              std::string::npos);
    const std::optional<unsigned long> window = x.find_window(TITLE, 10s);
    ASSERT_TRUE(window);
    WindowShot before = x.shoot(*window);
    for (int step = 1; step <= 3; ++step) {
        const Chapter& chapter = chapters.chapters[static_cast<size_t>(morphs + step)];
        SCOPED_TRACE(chapter.name);
        ASSERT_TRUE(press(x, *window, "Next"));
        const std::string line = arrival_line(chapter);
        const std::string output = program.read_output_until(line, SEEK_LIMIT);
        ASSERT_NE(output.find(line), std::string::npos);
        const std::optional<ReferenceMoment> moment = reference_moment(SHOW_WINDOWED, chapter.ms);
        ASSERT_TRUE(moment);
        EXPECT_NEAR(reported_song_position(output, line), moment->song_position(), 1);
        // The new scene is on show.
        std::this_thread::sleep_for(500ms);
        WindowShot after = x.shoot(*window);
        EXPECT_NE(after.pixels, before.pixels);
        before = after;
    }
    // A seek under way, and the window closes: the program ends at once, as always (some 200 ms here;
    // the limit is the other program tests' 2 s, for a suite that shares a busy machine).
    ASSERT_TRUE(press(x, *window, "Prior"));
    const auto asked = std::chrono::steady_clock::now();
    x.ask_to_close(*window);
    EXPECT_EQ(program.wait_exit(2s), 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::printf("closed %lld ms after the request\n", static_cast<long long>(took.count()));
}

// Whether a thread of the process carries the name (the show thread carries its part's, "show-end" once
// the show is over).
bool has_thread_named(pid_t pid, const std::string& name)
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            return true;
    }
    return false;
}

bool thread_named_within(pid_t pid, const std::string& name, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!has_thread_named(pid, name)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// A show started without a moment takes chapter keys too: its thread is the show thread from the start.
TEST(SeekingPrograms, AShowStartedFromTheBeginningTakesChapterKeys)
{
    XvfbDisplay x(1024, 768);
    ChildOptions options = dkestle_at(x, "0:00");
    options.arguments.resize(options.arguments.size() - 2);  // no --at
    ChildProcess program(options);
    const std::optional<unsigned long> window = x.find_window(TITLE, 10s);
    ASSERT_TRUE(window);
    ASSERT_TRUE(thread_named_within(program.pid(), "show-opening", 60s));
    ASSERT_TRUE(press(x, *window, "Next"));
    EXPECT_NE(program.read_output_until("seek: at ", SEEK_LIMIT).find("seek: at "), std::string::npos)
        << program.output();
    x.ask_to_close(*window);
    EXPECT_EQ(program.wait_exit(2s), 0);
}

class SeekingAfterTheEnd : public testing::TestWithParam<std::string> {};

// Once the show has ended, its closing line stays until a key asks for the show again: Page Up plays the
// last chapter again (a seek, which reports its arrival), Home the whole show from its start.
TEST_P(SeekingAfterTheEnd, AKeyPlaysTheShowAgain)
{
    const ShowChapters chapters = chapter_list(SHOW_WINDOWED);
    ASSERT_FALSE(chapters.chapters.empty());
    XvfbDisplay x(1024, 768);
    const std::string near_the_end = chapter_time_text(chapters.end_ms - 3000);
    ChildProcess program(dkestle_at(x, near_the_end));
    ASSERT_NE(program.read_output_until("seek: at " + near_the_end, SEEK_LIMIT).find("seek: at " + near_the_end),
              std::string::npos)
        << program.output();
    const std::optional<unsigned long> window = x.find_window(TITLE, 10s);
    ASSERT_TRUE(window);
    ASSERT_TRUE(thread_named_within(program.pid(), "show-end", 30s)) << "the show ends";
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(press(x, *window, GetParam().c_str()));
    if (GetParam() == "Prior") {
        const std::string line = arrival_line(chapters.chapters.back());
        EXPECT_NE(program.read_output_until(line, SEEK_LIMIT).find(line), std::string::npos);
    } else {
        EXPECT_TRUE(thread_named_within(program.pid(), "show-animation", 30s) ||
                    has_thread_named(program.pid(), "show-opening"));
    }
    x.ask_to_close(*window);
    EXPECT_EQ(program.wait_exit(2s), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, SeekingAfterTheEnd, testing::Values("Prior", "Home"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
