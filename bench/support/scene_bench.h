// Helpers shared by the benchmarks of whole scene frames.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "runtime/tick_clock.h"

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
