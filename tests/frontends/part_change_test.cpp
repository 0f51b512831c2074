// A part that starts its music right after the previous module played far into its song, in real time,
// through an audio device that holds music ahead of what is heard (SDL's dummy driver, as under Xvfb):
// the part plays, it does not end before it begins because the song position still told of the
// previous module.
//
// The windowed program started at a later part (`--part N`) plays the opening's module first, as the
// opening part would have left it; here that module is replaced by one that jumps straight to its
// order 30, so that each part starts its own module while the one before is heard at an order past
// every part's first cues.
#include "tests/support/child_process.h"
#include "tests/support/formats_support.h"
#include "tests/support/tiny_module_writer.h"
#include "tests/support/x11_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Orders 0, 2, 4 ... play pattern 0, the odd ones pattern 1; the first order plays pattern 2, whose
// first row jumps to order 30. Ten orders of 7.68 s follow: over a minute at orders 30 to 39.
std::vector<uint8_t> late_module()
{
    TinySong song = tiny_song(40);
    song.orders[0] = 2;
    song.patterns.push_back({TinyCell{0, 0, 49, 1, TinyEffect::order_jump, 30}});
    return write_tiny_mtm(song);
}

// The forged data, with the late module in place of the opening's.
class LateOpeningMusicData {
public:
    LateOpeningMusicData()
    {
        for (const auto& entry : std::filesystem::directory_iterator(forged_data_dir()))
            if (entry.is_regular_file() && entry.path().filename() != "MIXOLOG.MTM")
                std::filesystem::create_symlink(entry.path(), dir_.path() / entry.path().filename());
        dir_.write("MIXOLOG.MTM", late_module());
    }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    ScratchDir dir_;
};

// The name of the program's thread that plays the show ("show-morph" ...), if it has one yet.
std::optional<std::string> show_thread_name(pid_t pid)
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.starts_with("show-"))
            return name;
    }
    return std::nullopt;
}

// How long the part must still play after it began: each part's first scene lasts longer than this.
constexpr auto STILL_PLAYING_AFTER = 12s;

TEST(PartChange, EachPartPlaysThoughThePreviousModuleIsStillHeardFarIntoItsSong)
{
    XvfbDisplay x(1024, 768);
    LateOpeningMusicData data;
    ScratchDir start;
    struct Case {
        const char* part;
        const char* thread;
    };
    for (const Case& c : {Case{"2", "show-morph"}, Case{"3", "show-planetscan"}, Case{"4", "show-road"}}) {
        SCOPED_TRACE(std::string("--part ") + c.part);
        ChildOptions options{programs_dir() / "dkestle", start.path(),
                             {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", std::nullopt},
                              {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_AUDIODRIVER", "dummy"}}};
        options.arguments = {"--data", data.path().string(), "--no-dialog", "--part", c.part};
        ChildProcess program(options);
        std::optional<std::string> name;
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (!(name = show_thread_name(program.pid())) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(name.value_or("none"), c.thread) << "the part began";
        // The part's set-up loads its data, then starts its module: the moment that matters comes within
        // the first seconds.
        std::this_thread::sleep_for(STILL_PLAYING_AFTER);
        EXPECT_EQ(show_thread_name(program.pid()).value_or("none"), c.thread)
            << "the part still plays " << STILL_PLAYING_AFTER.count() << " s after it began";
        EXPECT_FALSE(program.wait_exit(0ms).has_value()) << "the program runs";
    }
}

}  // namespace
