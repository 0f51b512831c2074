/*
 * Plays a module through libopenmpt into stereo float buffers and measures the result. The render
 * pass works in 10 ms blocks and notes the time at which the song position changes, which later
 * lets a position be turned into seconds. Levels and silences are read straight from the samples.
 * Hits are found in two steps: a spectral flux curve is made from a rendering, then searched
 * around a position's start time, so the curve and the rendering passed together must belong to
 * the same audio.
 */
#include "tests/music/audio.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <iterator>
#include <numbers>

#include "tools/forge/music/fft.h"

namespace {

constexpr double PI = std::numbers::pi;
constexpr int HOP_MS = 10;

}  // namespace

std::vector<uint8_t> read_file(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, not an error, so callers check for
    // emptiness.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Rendered render(const std::vector<uint8_t>& bytes, double extra_seconds, int rate)
{
    openmpt::module module(bytes);
    // A filter length of 1 turns interpolation off, so sample frames come out unsmoothed.
    module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    Rendered out;
    out.rate = rate;
    double limit = module.get_duration_seconds() + extra_seconds;
    // Without endless repeat, read() would return 0 at the song's end and the extra seconds would
    // be missing.
    if (extra_seconds > 0)
        module.set_repeat_count(-1);
    const size_t block = static_cast<size_t>(rate) / 100;
    std::vector<float> left(block), right(block);
    int last = -1;
    while (static_cast<double>(out.left.size()) / rate < limit) {
        size_t got = module.read(rate, block, left.data(), right.data());
        if (got == 0)
            break;
        // The position is asked once per block, so a row's start time is only exact to about 10
        // ms.
        int position = module.get_current_order() * 64 + module.get_current_row();
        if (position != last) {
            out.row_start.push_back(static_cast<double>(out.left.size()) / rate);
            out.row_position.push_back(position);
            last = position;
        }
        out.left.insert(out.left.end(), left.begin(), left.begin() + static_cast<long>(got));
        out.right.insert(out.right.end(), right.begin(), right.begin() + static_cast<long>(got));
    }
    return out;
}

double peak(const std::vector<float>& samples)
{
    double p = 0;
    for (float v : samples)
        p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

double mean(const std::vector<float>& samples)
{
    double sum = 0;
    for (float v : samples)
        sum += v;
    return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
}

double rms_db(const std::vector<float>& samples, size_t from, size_t to)
{
    // The clamp lets the default SIZE_MAX mean "to the end".
    to = std::min(to, samples.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    // The tiny addend keeps the logarithm finite: pure silence gives -200 dB. A steady 0.5 gives
    // about -6 dB.
    return 10.0 * std::log10(sum / static_cast<double>(std::max<size_t>(1, to - from)) + 1e-20);
}

double longest_silence(const Rendered& audio, double from, double to)
{
    const size_t window = static_cast<size_t>(audio.rate) / 20;
    double longest = 0, run = 0;
    for (size_t at = static_cast<size_t>(from * audio.rate); at + window <= audio.left.size() && at < to * audio.rate; at += window) {
        // Both channels must be quiet, since the louder one decides.
        bool silent = std::max(rms_db(audio.left, at, at + window), rms_db(audio.right, at, at + window)) < -55.0;
        run = silent ? run + 0.05 : 0.0;
        longest = std::max(longest, run);
    }
    return longest;
}

std::vector<double> onset_strength(const Rendered& audio)
{
    constexpr size_t SIZE = 1024;
    const size_t hop = static_cast<size_t>(audio.rate) * HOP_MS / 1000;
    std::vector<double> window(SIZE), previous(SIZE / 2, 0.0), flux;
    for (size_t i = 0; i < SIZE; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * PI * static_cast<double>(i) / (SIZE - 1));
    std::vector<std::complex<double>> bins(SIZE);
    for (size_t at = 0; at < audio.left.size(); at += hop) {
        for (size_t i = 0; i < SIZE; ++i) {
            size_t k = at + i;
            // Both channels are summed, and frames past the end count as zero so the last windows
            // stay full size.
            bins[i] = k < audio.left.size() ? window[i] * (audio.left[k] + audio.right[k]) : 0.0;
        }
        forge::fft(bins);
        double sum = 0;
        for (size_t b = 1; b < SIZE / 2; ++b) {
            double level = std::log1p(100.0 * std::abs(bins[b]));
            // Only rises in a bin count, so a decaying note adds nothing while a new strike adds
            // across many bins.
            sum += std::max(0.0, level - previous[b]);
            previous[b] = level;
        }
        flux.push_back(sum);
    }
    return flux;
}

double time_of(const Rendered& audio, int position)
{
    for (size_t i = 0; i < audio.row_position.size(); ++i)
        if (audio.row_position[i] == position)
            return audio.row_start[i];
    return -1.0;
}

bool onset_near(const Rendered& audio, const std::vector<double>& flux, int position, double factor)
{
    double t = time_of(audio, position);
    if (t < 0)
        return false;
    // The median is taken from a copy because nth_element reorders, and an index in flux stands
    // for a time.
    std::vector<double> sorted = flux;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    // Six ticks at tempo 125 last 6 × 2.5 / 125 = 0.12 s.
    const double row = 0.12;
    // A frame's analysis window (23 ms) starts at its time, so a hit also shows in the frames that
    // start up to one window before it.
    long first = std::max(0L, std::lround((t - row - 0.025) * 1000 / HOP_MS));
    long last = std::min(static_cast<long>(flux.size()) - 1, std::lround((t + row) * 1000 / HOP_MS));
    double strongest = 0;
    for (long i = first; i <= last; ++i)
        strongest = std::max(strongest, flux[static_cast<size_t>(i)]);
    return strongest >= factor * median;
}
