// The tick clock's rate over 10 s of real time, the audio output's latency, the CPU time the audio
// thread spends per second of music, the cost of a position poll while music plays, and the speed of
// offline rendering under the virtual clock.
//
// The music is "MIXOLOG.MTM" from the folder named by KESTLE_DATA (the forge's output) when it is
// there, else a small module written on the spot.
#include "platform/clock.h"
#include "platform/music.h"
#include "runtime/tick_clock.h"
#include "tests/support/tiny_module_writer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ---- the tick clock ----

std::atomic<int64_t> tick_count{0};
std::vector<int64_t> tick_times_ns(4096);

void record_tick()
{
    int64_t n = tick_count.load();
    if (n < static_cast<int64_t>(tick_times_ns.size()))
        tick_times_ns[static_cast<size_t>(n)] = Clock::now().time_since_epoch().count();
    tick_count.store(n + 1);
}

void BM_TickRateOver10Seconds(benchmark::State& state)
{
    for (auto _ : state) {
        tick_count = 0;
        timer_open();
        timer_start_periodic(TICK_PERIOD_UNITS, record_tick);
        std::this_thread::sleep_for(std::chrono::seconds(10) + std::chrono::milliseconds(100));
        timer_close();
    }
    // Ticks fall on the 15 ms grid of the timer's waits, 24 in every 25 waits (375 ms): measured over
    // whole groups of 24 ticks, from the moment the first was posted, the rate is free of the grid.
    int64_t posted = std::min<int64_t>(tick_count.load(), static_cast<int64_t>(tick_times_ns.size()));
    int64_t last = (posted - 1) / 24 * 24;
    double seconds = static_cast<double>(tick_times_ns[static_cast<size_t>(last)] - tick_times_ns[0]) * 1e-9;
    state.counters["ticks"] = static_cast<double>(posted);
    state.counters["ticks_per_second"] = static_cast<double>(last) / seconds;
    state.counters["drift_ms"] = (seconds - static_cast<double>(last / 24) * 0.375) * 1000.0;
}
BENCHMARK(BM_TickRateOver10Seconds)->Iterations(1)->Unit(benchmark::kSecond);

// ---- music ----

std::string module_file()
{
    if (const char* data = std::getenv("KESTLE_DATA")) {
        std::filesystem::path show_module = std::filesystem::path(data) / "MIXOLOG.MTM";
        if (std::filesystem::exists(show_module))
            return show_module.string();
    }
    static TinyTempDir dir;
    return dir.write("tiny.s3m", write_tiny_s3m(tiny_song(8)));
}

MusicModule* start_music(uint8_t driver)
{
    uint8_t channels = 2, sample_size = SAMPLE_SIZE_16_BIT, rate = RATE_44_KHZ;
    uint32_t buffer_size = 4096;
    if (INITDSMI(&channels, &sample_size, &rate, 1, 1, 0, driver, &buffer_size, 1) != 0)
        return nullptr;
    SdiFunction start = nullptr;
    DDSACCESSFUNCTION("SDIStartOutput", &start);
    reinterpret_cast<SdiStartOutputFunction>(start)();
    MusicModule* module = nullptr;
    if (AMPLOADMODULE(module_file().c_str(), 0, &module) != 0)
        return nullptr;
    AMPPLAYMODULE(module, 1);
    return module;
}

// CPU time of SDL's audio thread so far, from the scheduler's account of it.
double audio_thread_cpu_seconds()
{
    double total = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return 0;
    while (dirent* entry = readdir(tasks)) {
        std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::ifstream(task + "/comm") >> name;
        if (name.rfind("SDLAudio", 0) != 0)
            continue;
        double on_cpu_ns = 0;
        std::ifstream(task + "/schedstat") >> on_cpu_ns;
        total += on_cpu_ns * 1e-9;
    }
    closedir(tasks);
    return total;
}

void BM_AudioOutputLatencyAndCpu(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    MusicModule* module = start_music(DRIVER_DART);
    if (module == nullptr) {
        state.SkipWithError("no audio device");
        return;
    }
    double thread_cpu_before = audio_thread_cpu_seconds();
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::seconds(5));
    MusicOutputStats stats = music_output_stats();
    double music_seconds = static_cast<double>(stats.frames) / stats.rate;
    state.counters["buffer_ms"] = 1000.0 * stats.buffer_frames / stats.rate;
    state.counters["latency_ms"] = stats.latency_ms;
    state.counters["render_cpu_percent"] = 100.0 * stats.render_cpu_seconds / music_seconds;
    state.counters["audio_thread_cpu_percent"] = 100.0 * (audio_thread_cpu_seconds() - thread_cpu_before) / music_seconds;
    CLOSEDSMI();
    AMPFREEMODULE(module);
}
BENCHMARK(BM_AudioOutputLatencyAndCpu)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PositionPollWhileMusicPlays(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    MusicModule* module = start_music(DRIVER_DART);
    if (module == nullptr) {
        state.SkipWithError("no audio device");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(music_position());
    CLOSEDSMI();
    AMPFREEMODULE(module);
}
BENCHMARK(BM_PositionPollWhileMusicPlays);

void BM_OfflineRenderOneMinute(benchmark::State& state)
{
    for (auto _ : state) {
        use_virtual_clock();
        MusicModule* module = start_music(DRIVER_DART);
        for (int ms = 0; ms < 60'000; ms += 14)
            clock_sleep_ms(14);  // a frame's sleep at 70 frames a second
        CLOSEDSMI();
        AMPFREEMODULE(module);
        use_real_clock();
    }
    state.counters["x_real_time"] =
        benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OfflineRenderOneMinute)->Unit(benchmark::kMillisecond);

}  // namespace
