// Helpers shared by the benchmarks of whole scene frames.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"

// A font of one empty glyph, enough for init_graphics.
inline void write_empty_font(const std::filesystem::path& file)
{
    std::vector<char> font(17 + 256 + 4, 0);
    font[15] = 17;
    for (int code = 0; code < 128; ++code) {
        font[17 + 2 * code] = static_cast<char>((17 + 256) & 0xFF);
        font[17 + 2 * code + 1] = static_cast<char>((17 + 256) >> 8);
    }
    std::ofstream(file, std::ios::binary).write(font.data(), static_cast<std::streamsize>(font.size()));
}

// Starts the toolkit on a 320 x 200 screen with an empty system font from a scratch folder of its own,
// then enters the forged data's folder (KESTLE_DATA, else the current folder).
inline void start_graphics_in_data_folder(const char* scratch, std::vector<uint8_t>& screen)
{
    std::filesystem::path font_dir = std::filesystem::temp_directory_path() / scratch;
    std::filesystem::create_directories(font_dir);
    write_empty_font(font_dir / "SYSTEM.VFN");
    std::filesystem::current_path(font_dir);
    init_graphics(screen.data(), 320, 200, VIDEO_WINDOWED);
    const char* data = std::getenv("KESTLE_DATA");
    std::filesystem::current_path(data ? data : std::filesystem::path("."));
}

// One tick posted before every frame, as at a frame rate of 64 a second; reports frames a second.
template <class Frame>
void run_frames(benchmark::State& state, Frame&& frame)
{
    for (auto _ : state) {
        post_tick();
        frame();
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
