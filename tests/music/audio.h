// Rendering a module with the module player and measuring what comes out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rendered {
    int rate = 44100;
    std::vector<float> left, right;
    std::vector<double> row_start;  // seconds; entry i is the i-th row played (song position order by order)
    std::vector<int> row_position;  // order × 64 + row of that entry
};

// Renders the whole module once (or `extra_seconds` beyond its end, looping, when given).
Rendered render(const std::vector<uint8_t>& module, double extra_seconds = 0.0, int rate = 44100);

std::vector<uint8_t> read_file(const std::string& path);

double peak(const std::vector<float>& samples);
double mean(const std::vector<float>& samples);
double rms_db(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX);

// Longest stretch of 50 ms windows below -55 dBFS within [from, to) seconds.
double longest_silence(const Rendered& audio, double from, double to);

// Onset strength (spectral flux), one value every 10 ms of the left channel.
std::vector<double> onset_strength(const Rendered& audio);

// Whether an onset stands out within one row of the row at `position`: the strongest flux within the
// row before to the row after is at least `factor` times the module's median flux.
bool onset_near(const Rendered& audio, const std::vector<double>& flux, int position, double factor);

// Start time of the first row played at `position`; negative when it is never played.
double time_of(const Rendered& audio, int position);
