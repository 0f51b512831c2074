// Writer of S3M modules (up to 16 sample channels, 8- or 16-bit samples, packed patterns).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int S3M_MAX_CHANNELS = 16;
constexpr int S3M_MAX_SAMPLES = 99;
constexpr int S3M_MAX_PATTERNS = 100;
constexpr int S3M_MAX_ORDERS = 254;  // the order list also holds its end marker and stays even
constexpr int S3M_ROWS = 64;

constexpr uint8_t S3M_NO_NOTE = 255;
constexpr uint8_t S3M_NOTE_CUT = 254;
constexpr uint8_t S3M_NO_VOLUME = 255;

struct S3mSample {
    std::string name;             // at most 27 characters are kept
    std::vector<int8_t> pcm8;     // exactly one of pcm8 and pcm16 holds the sound
    std::vector<int16_t> pcm16;
    bool loop = false;
    uint32_t loop_start = 0;      // in sample frames
    uint32_t loop_end = 0;        // exclusive
    uint8_t volume = 64;          // 0..64
    uint32_t c2spd = 8363;        // playback rate of the note C-4
};

// note: octave × 16 + semitone (C-4 is 0x40), S3M_NO_NOTE or S3M_NOTE_CUT; command 1..26 stands for
// the letters A..Z, 0 for none.
struct S3mCell {
    uint8_t note = S3M_NO_NOTE;
    uint8_t instrument = 0;
    uint8_t volume = S3M_NO_VOLUME;
    uint8_t command = 0;
    uint8_t info = 0;
    bool operator==(const S3mCell&) const = default;
};

// 64 rows of `channels` cells, row by row.
struct S3mPattern {
    std::vector<S3mCell> cells;
};

struct S3mModule {
    std::string title;                 // at most 27 characters are kept
    int channels = 4;
    std::array<uint8_t, S3M_MAX_CHANNELS> pan{};  // 0 (left) .. 15 (right)
    uint8_t speed = 6;                 // ticks per row
    uint8_t tempo = 125;               // beats per minute (a tick lasts 2.5 / tempo seconds)
    uint8_t global_volume = 64;        // 0..64
    uint8_t master_volume = 48;        // 16..127
    std::vector<S3mSample> samples;
    std::vector<S3mPattern> patterns;
    std::vector<uint8_t> orders;
};

// The whole file. Throws std::invalid_argument, naming the limit, for input the format cannot hold.
std::vector<uint8_t> write_s3m(const S3mModule& module);
