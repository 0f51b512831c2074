// Frames a second of the title and logo scenes drawn headless on one core, and the recorder's speed
// against real time. Both read the forged data of this build: run kestle-forge into <build>/data first
// (or point KESTLE_DATA at a folder that holds it).
#include "engine3d/objects.h"
#include "engine3d/scene.h"
#include "formats/library.h"
#include "parts/opening_part.h"
#include "parts/opening_state.h"
#include "platform/show_constants.h"
#include "runtime/show.h"
#include "runtime/stages.h"
#include "toolkit/graphics.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

uint8_t g_screen[320 * 200];

std::string data_dir()
{
    const char* dir = std::getenv("KESTLE_DATA");
    return dir != nullptr ? dir : KESTLE_BENCH_DATA;
}

// The opening part loaded as the windowed program loads it, without sound or clock: no tick arrives
// and no music plays, so a scene stays where the benchmark puts it.
bool load_opening_part()
{
    static const bool loaded = [] {
        if (chdir(data_dir().c_str()) != 0 || !std::filesystem::exists("kestle.000"))
            return false;
        init_graphics(g_screen, 320, 200, VIDEO_WINDOWED);
        set_show_program(SHOW_FULLSCREEN);  // the full-screen program starts its music before the part
        open_library_file("kestle.000");
        work_block = new_block_from_target(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
        set_draw_target(work_block);
        set_up_opening_part();
        return true;
    }();
    return loaded;
}

void BM_TitleSceneFrame(benchmark::State& state)
{
    if (!load_opening_part()) {
        state.SkipWithError("no forged data");
        return;
    }
    // All four objects in place and spinning, "presents" under them.
    stage = 2;
    stage_ticks = 100;
    for (auto _ : state)
        draw_title_frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TitleSceneFrame)->Unit(benchmark::kMicrosecond);

void BM_LogoSceneFrame(benchmark::State& state)
{
    if (!load_opening_part()) {
        state.SkipWithError("no forged data");
        return;
    }
    static const bool changed = [] {
        change_to_logo_scene();
        move_object(scene3d().objects[0], opening_vertices(), 0, 229 * 1.26f, 0);  // risen into view
        return true;
    }();
    benchmark::DoNotOptimize(changed);
    stage = 3;
    stage_ticks = 100;
    for (auto _ : state)
        draw_logo_frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogoSceneFrame)->Unit(benchmark::kMicrosecond);

void BM_LogoZoomFrame(benchmark::State& state)
{
    if (!load_opening_part()) {
        state.SkipWithError("no forged data");
        return;
    }
    stage = 4;
    stage_ticks = 100;
    opening_part().zoom = 35 + 2 * 35 * 34;
    for (auto _ : state)
        draw_logo_frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogoZoomFrame)->Unit(benchmark::kMicrosecond);

// CPU seconds used by finished child processes so far.
double children_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Seconds of show that frames.csv lists.
double recorded_seconds(const std::filesystem::path& csv, int fps)
{
    std::ifstream in(csv);
    std::string line;
    int rows = -1;  // the header
    while (std::getline(in, line))
        ++rows;
    return std::max(rows, 0) / static_cast<double>(fps);
}

// kestle-record over the first 40 seconds of the show (or less, when the show ends sooner) at 60 frames
// a second, without --mp4: how many times faster than real time, by the wall clock and by CPU time.
void BM_RecorderAgainstRealTime(benchmark::State& state)
{
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "kestle-record-bench";
    const std::string command = std::string("'") + KESTLE_BENCH_BIN + "/kestle-record' '" + out.string() +
                                "' --data '" + data_dir() + "' --seconds 40 --fps 60 >/dev/null 2>&1";
    double wall = 0;
    double cpu = 0;
    double show = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(out);
        const double cpu_before = children_cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu = children_cpu_seconds() - cpu_before;
        state.SetIterationTime(wall);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("kestle-record failed");
        show = recorded_seconds(out / "frames.csv", 60);
    }
    std::filesystem::remove_all(out);
    state.counters["show_seconds"] = show;
    state.counters["times_real_time"] = show / wall;
    state.counters["times_real_time_cpu"] = show / cpu;
}
BENCHMARK(BM_RecorderAgainstRealTime)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
