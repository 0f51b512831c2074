// Spectrogram pictures of the modules, for reviewing the music by eye: one column per row of the song
// (the module is rendered at its own pace), frequency on a log scale from 40 Hz to 11 kHz, level in
// colour from black through blue, red and yellow to white.
#include "tools/forge/music/band.h"

#include "platform/png/png_file.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <stdexcept>

#include "tools/forge/music/fft.h"

namespace forge {
namespace {

// The exact π, not the show's four-digit SHOW_PI: no picture of the show turns with these sums.
using std::numbers::pi;

constexpr int RATE = 22050;
constexpr int FFT_SIZE = 2048;
constexpr int HEIGHT = 256;

std::array<uint8_t, 3> colour(double level)  // level 0..1
{
    level = std::clamp(level, 0.0, 1.0);
    const double stops[5][3] = {{0, 0, 0}, {20, 20, 140}, {200, 30, 40}, {250, 210, 40}, {255, 255, 255}};
    double x = level * 4.0;
    int i = std::min(3, static_cast<int>(x));
    double f = x - i;
    std::array<uint8_t, 3> out{};
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f);
    return out;
}

void save_png(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    if (!write_rgb_png(path.string(), width, height, rgb))
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void write_spectrogram(const std::filesystem::path& png, const std::vector<uint8_t>& module_bytes)
{
    openmpt::module module(module_bytes);
    std::vector<float> audio;
    std::vector<float> block(4096);
    std::vector<double> row_times;  // start of every row played
    int last_row = -1, last_order = -1;
    while (true) {
        // Small blocks, so that each row's start is known to within 10 ms.
        size_t got = module.read(RATE, 220, block.data());
        if (got == 0)
            break;
        if (module.get_current_row() != last_row || module.get_current_order() != last_order) {
            last_row = module.get_current_row();
            last_order = module.get_current_order();
            row_times.push_back(static_cast<double>(audio.size()) / RATE);
        }
        audio.insert(audio.end(), block.begin(), block.begin() + static_cast<long>(got));
    }
    const int width = static_cast<int>(row_times.size());
    if (width == 0)
        throw std::runtime_error("the module renders no audio");

    std::vector<float> window(FFT_SIZE);
    for (int i = 0; i < FFT_SIZE; ++i)
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * i / (FFT_SIZE - 1)));
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * HEIGHT * 3);
    std::vector<std::complex<float>> bins(FFT_SIZE);
    for (int x = 0; x < width; ++x) {
        long centre = std::lround(row_times[static_cast<size_t>(x)] * RATE) + 1323;  // 60 ms into the row
        for (int i = 0; i < FFT_SIZE; ++i) {
            long at = centre - FFT_SIZE / 2 + i;
            float v = at >= 0 && at < static_cast<long>(audio.size()) ? audio[static_cast<size_t>(at)] : 0.0f;
            bins[i] = {v * window[i], 0.0f};
        }
        fft(bins);
        for (int y = 0; y < HEIGHT; ++y) {
            double hz = 40.0 * std::pow(11000.0 / 40.0, 1.0 - static_cast<double>(y) / (HEIGHT - 1));
            int bin = std::clamp(static_cast<int>(hz * FFT_SIZE / RATE), 1, FFT_SIZE / 2 - 1);
            double db = 20.0 * std::log10(std::abs(bins[bin]) / (FFT_SIZE / 4) + 1e-9);
            auto c = colour((db + 90.0) / 90.0);
            std::copy(c.begin(), c.end(), rgb.begin() + (static_cast<size_t>(y) * width + x) * 3);
        }
    }
    save_png(png, width, HEIGHT, rgb);
}

}  // namespace forge
