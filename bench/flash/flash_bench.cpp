// The flash analyser, one 320 x 200 frame at a time, on the kinds of frame the show gives it: a still
// picture, a moving object, a palette fade (every pixel's colour changes) and the worst case, the whole
// screen flashing every frame. The whole show is some 55,000 frames at 70 a second.
#include "tools/flash/flash_analyser.h"
#include "platform/show_constants.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {


std::array<uint8_t, 768> grey_ramp(int scale_of_256)
{
    std::array<uint8_t, 768> colours{};
    for (int i = 0; i < 768; ++i)
        colours[i] = static_cast<uint8_t>(i / 3 * scale_of_256 / 256);
    return colours;
}

std::vector<uint8_t> ramp_picture()
{
    std::vector<uint8_t> pixels(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            pixels[static_cast<size_t>(y) * SCREEN_WIDTH + x] = static_cast<uint8_t>((x + y) & 255);
    return pixels;
}

void BM_StillPicture(benchmark::State& state)
{
    flash::FlashAnalyser analyser(SCREEN_WIDTH, SCREEN_HEIGHT, 70);
    const std::vector<uint8_t> pixels = ramp_picture();
    const std::array<uint8_t, 768> colours = grey_ramp(256);
    for (auto _ : state)
        analyser.add_frame(pixels, colours);
}
BENCHMARK(BM_StillPicture);

// A bright 80 x 80 square moving 3 pixels a frame over the ramp.
void BM_MovingObject(benchmark::State& state)
{
    flash::FlashAnalyser analyser(SCREEN_WIDTH, SCREEN_HEIGHT, 70);
    const std::vector<uint8_t> background = ramp_picture();
    const std::array<uint8_t, 768> colours = grey_ramp(256);
    std::vector<uint8_t> pixels;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pixels = background;
        const int left = frame * 3 % (SCREEN_WIDTH - 80);
        for (int y = 60; y < 140; ++y)
            for (int x = left; x < left + 80; ++x)
                pixels[static_cast<size_t>(y) * SCREEN_WIDTH + x] = 255;
        ++frame;
        state.ResumeTiming();
        analyser.add_frame(pixels, colours);
    }
}
BENCHMARK(BM_MovingObject);

// The palette darkens a step every frame and comes back: every pixel's colour changes.
void BM_PaletteFade(benchmark::State& state)
{
    flash::FlashAnalyser analyser(SCREEN_WIDTH, SCREEN_HEIGHT, 70);
    const std::vector<uint8_t> pixels = ramp_picture();
    std::array<std::array<uint8_t, 768>, 64> fades;
    for (int i = 0; i < 64; ++i)
        fades[static_cast<size_t>(i)] = grey_ramp(256 - 4 * (i < 32 ? i : 63 - i));
    int frame = 0;
    for (auto _ : state)
        analyser.add_frame(pixels, fades[static_cast<size_t>(frame++ % 64)]);
}
BENCHMARK(BM_PaletteFade);

void BM_WholeScreenFlashingEveryFrame(benchmark::State& state)
{
    flash::FlashAnalyser analyser(SCREEN_WIDTH, SCREEN_HEIGHT, 70);
    const std::vector<uint8_t> black(SCREEN_WIDTH * SCREEN_HEIGHT, 0), white(SCREEN_WIDTH * SCREEN_HEIGHT, 255);
    const std::array<uint8_t, 768> colours = grey_ramp(256);
    int frame = 0;
    for (auto _ : state)
        analyser.add_frame(frame++ % 2 ? white : black, colours);
}
BENCHMARK(BM_WholeScreenFlashingEveryFrame);

}  // namespace
