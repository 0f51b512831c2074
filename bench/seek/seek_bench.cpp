// Seeking: the time from asking for a moment to the first picture at it, the way a key asks for it in
// dkestle (the show on the virtual clock from the start of the moment's part, unseen, then the hand-over
// to real time and the audio device). One case per chapter start and one at the last moment of each part
// (the longest fast-forward in it). Real time is what a viewer waits; the process's CPU time is shown
// beside it (cpu_s), and how many seconds of the show were played per second of CPU (speed).
//
// The data folder holds the chapter lists: KESTLE_BENCH_DATA, or $KESTLE_DATA. The windowed program's
// show by default; KESTLE_SEEK_PROGRAM=fullscreen measures the full-screen program's (headless, as the
// recorder plays it).
#include "formats/library.h"
#include "parts/show_seek.h"
#include "platform/clock.h"
#include "platform/show_constants.h"
#include "runtime/frame_lock.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "toolkit/text.h"
#include "vktbase/vktbase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace {

uint8_t g_screen[SCREEN_PIXELS];

struct Arrived {};

double cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

ShowProgram program()
{
    const char* wanted = std::getenv("KESTLE_SEEK_PROGRAM");
    return wanted != nullptr && std::string(wanted) == "fullscreen" ? SHOW_FULLSCREEN : SHOW_WINDOWED;
}

std::filesystem::path data_folder()
{
    const char* data = std::getenv("KESTLE_DATA");
    return data != nullptr ? data : KESTLE_BENCH_DATA;
}

bool set_up()
{
    static bool ready = false;
    static bool ok = false;
    if (ready)
        return ok;
    ready = true;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::error_code error;
    std::filesystem::current_path(data_folder(), error);
    set_show_program(program());
    if (program() == SHOW_WINDOWED) {
        create_frame_lock();
        init_graphics(g_screen, 320, 200, VIDEO_WINDOWED);
        set_palette_hook([](int, int, const Palette&) {});
        set_text_color(15);
    } else {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        VKTBASESetRetraceClock(clock_now_ms, clock_sleep_ms);
    }
    set_sound_muted(true);
    std::string problem;
    ok = !error && load_show_chapters(program(), problem);
    if (!ok)
        std::fprintf(stderr, "no chapter list: %s\n", problem.c_str());
    return ok;
}

void BM_SeekToFirstPicture(benchmark::State& state, uint64_t target)
{
    if (!set_up()) {
        state.SkipWithError("no forged data with chapter lists");
        return;
    }
    const PartStart* part = part_start_at(show_chapters(), target);
    double cpu = 0;
    for (auto _ : state) {
        auto asked = std::chrono::steady_clock::now();
        double cpu_before = cpu_seconds();
        set_seek_reporter([&](const SeekReport& report) {
            // The full-screen program holds its scan-out while a seek fast-forwards, as fskestle does.
            if (program() == SHOW_FULLSCREEN)
                VKTBASEHoldPicture(report.event == SeekEvent::arrived ? 0 : 1, report.note_mask,
                                   static_cast<int>(report.fraction * 1000));
            if (report.event != SeekEvent::arrived)
                return;
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
            cpu = cpu_seconds() - cpu_before;
            throw Arrived{};
        });
        try {
            play_show(std::max<uint64_t>(target, 1));  // 0 would be the show from its start, no seek
        } catch (const Arrived&) {
        }
        // What the show held when it was left, as after a seek that unwinds it.
        stop_module();
        stop_sound();
        close_library_file();
        reset_draw_target();
    }
    const double played = static_cast<double>(target - (part->part == 1 ? 0 : part->ms)) / 1000;
    state.counters["cpu_s"] = cpu;
    state.counters["show_s"] = played;
    state.counters["speed"] = cpu > 0 ? played / cpu : 0;
}

// Registers one case per chapter and one per part's last moment, from the data's list (read here, before
// main; the show is set up by the first case).
const bool registered = [] {
    std::string problem;
    const std::optional<ShowChapters> list =
        read_chapter_file((data_folder() / chapter_file_name(program())).string(), problem);
    if (!list)
        return false;
    const ShowChapters& chapters = *list;
    for (const Chapter& chapter : chapters.chapters) {
        const std::string name = "Seek/" + chapter_time_text(chapter.ms) + " " + chapter.name;
        benchmark::RegisterBenchmark(name.c_str(), BM_SeekToFirstPicture, chapter.ms)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    for (size_t i = 0; i < chapters.part_starts.size(); ++i) {
        const uint64_t end = i + 1 < chapters.part_starts.size() ? chapters.part_starts[i + 1].ms : chapters.end_ms;
        const uint64_t last = end - 100;
        const std::string name = "Seek/" + chapter_time_text(last) + " end of part " + std::to_string(i + 1);
        benchmark::RegisterBenchmark(name.c_str(), BM_SeekToFirstPicture, last)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
