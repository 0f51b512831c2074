// One frame of the road part (the ground, the gull and the credits, copied to the screen) on one core,
// beside a plain copy of a 64,000-byte screen. Reads the forged data of this build: run kestle-forge into
// <build>/data first (or point KESTLE_DATA at a folder that holds it).
#include "parts/road_part.h"
#include "platform/show_constants.h"
#include "runtime/show.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

uint8_t g_screen[SCREEN_PIXELS];

std::string data_dir()
{
    const char* dir = std::getenv("KESTLE_DATA");
    return dir != nullptr ? dir : KESTLE_BENCH_DATA;
}

// The road part set up as the full-screen program sets it up, without the tick clock: each frame gets
// the ticks the benchmark posts.
bool set_up()
{
    static const bool loaded = [] {
        if (chdir(data_dir().c_str()) != 0 || !std::filesystem::exists("kestle.003"))
            return false;
        init_graphics(g_screen, 320, 200, VIDEO_WINDOWED);
        set_show_program(SHOW_FULLSCREEN);
        set_up_road_part();
        return true;
    }();
    return loaded;
}

void BM_Memcpy64000(benchmark::State& state)
{
    std::vector<uint8_t> from(SCREEN_PIXELS, 7), to(SCREEN_PIXELS);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), SCREEN_PIXELS);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SCREEN_PIXELS));
}
BENCHMARK(BM_Memcpy64000);

// A whole frame at one tick a frame, the credits kept cycling (the finale never starts).
void BM_RoadFrame(benchmark::State& state)
{
    if (!set_up()) {
        state.SkipWithError("no forged data");
        return;
    }
    for (auto _ : state) {
        post_tick();
        road_part().credits.last_pair_gone = false;
        draw_road_frame();
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoadFrame);

// The ground alone, its 200 rows of 160 samples.
void BM_RoadFloor(benchmark::State& state)
{
    if (!set_up()) {
        state.SkipWithError("no forged data");
        return;
    }
    const RoadPart& road = road_part();
    set_draw_target(road.frame);
    int heading = 0;
    for (auto _ : state) {
        draw_road_floor(road.floor, road.ground, road.base_u, road.base_v, heading);
        heading = (heading + 7) % ROAD_ANGLES;
        benchmark::ClobberMemory();
    }
    reset_draw_target();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoadFloor);

}  // namespace
