// The windowed presentation's per-frame cost: expanding the 320 x 200 indices through the palette into the
// staging image, beside a plain copy of the 64,000-byte screen.
#include "platform/indexed_image.h"
#include "platform/presenter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> test_screen()
{
    std::vector<uint8_t> screen(SCREEN_PIXELS);
    uint32_t seed = 12345;
    for (auto& pixel : screen) {
        seed = seed * 1664525u + 1013904223u;
        pixel = static_cast<uint8_t>(seed >> 24);
    }
    return screen;
}

void BM_Memcpy64000(benchmark::State& state)
{
    std::vector<uint8_t> source = test_screen(), target(SCREEN_PIXELS);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), SCREEN_PIXELS);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SCREEN_PIXELS);
}
BENCHMARK(BM_Memcpy64000);

// The expansion alone: one table look-up and one 32-bit store per pixel.
void BM_ExpandIndices(benchmark::State& state)
{
    std::vector<uint8_t> screen = test_screen();
    std::vector<uint32_t> image(SCREEN_PIXELS);
    ColourTable table;
    for (int i = 0; i < 256; ++i)
        table[i] = widen_colour(static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4), 63);
    for (auto _ : state) {
        expand_indices(screen.data(), SCREEN_PIXELS, table, image.data());
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SCREEN_PIXELS);
}
BENCHMARK(BM_ExpandIndices);

// What the blit thread does per frame under the frame lock: palette snapshot, staging lock, expansion.
void BM_StageFrame(benchmark::State& state)
{
    std::vector<uint8_t> screen = test_screen();
    auto presenter = std::make_unique<Presenter>();
    Palette palette;
    for (int i = 0; i < 768; ++i)
        palette[i] = static_cast<uint8_t>(i % 64);
    set_presenter_colours(*presenter, 0, 255, palette);
    for (auto _ : state) {
        stage_frame(*presenter, screen.data());
        presenter->staging_fresh = false;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SCREEN_PIXELS);
}
BENCHMARK(BM_StageFrame);

}  // namespace
