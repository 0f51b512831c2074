// Writer of MTM modules (up to 32 channels, 8-bit samples, 64-row tracks shared between patterns).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int MTM_MAX_CHANNELS = 32;
constexpr int MTM_MAX_SAMPLES = 63;
constexpr int MTM_MAX_PATTERNS = 128;
constexpr int MTM_MAX_ORDERS = 128;
constexpr int MTM_ROWS = 64;
constexpr int MTM_MAX_NOTE = 63;

struct MtmSample {
    std::string name;            // at most 22 characters are kept
    std::vector<int8_t> pcm;     // signed here; the file stores unsigned bytes
    uint32_t loop_start = 0;     // loop_end 0: no loop
    uint32_t loop_end = 0;       // exclusive
    int8_t finetune = 0;         // -8..7, eighths of a semitone
    uint8_t volume = 64;         // 0..64
};

// One cell of a track: note 0 is "no note", instrument 0 "no instrument"; effect and param are the
// classic four-channel tracker commands (0xC set volume, 0xE sub-commands, ...).
struct MtmCell {
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
    bool operator==(const MtmCell&) const = default;
};

// 64 rows of `channels` cells, row by row.
struct MtmPattern {
    std::vector<MtmCell> cells;
};

struct MtmModule {
    std::string title;                  // at most 20 characters are kept
    int channels = 4;
    std::array<uint8_t, MTM_MAX_CHANNELS> pan{};  // 0 (left) .. 15 (right)
    std::vector<MtmSample> samples;
    std::vector<MtmPattern> patterns;
    std::vector<uint8_t> orders;
    std::string comment;
};

// The whole file. Throws std::invalid_argument, naming the limit, for input the format cannot hold.
std::vector<uint8_t> write_mtm(const MtmModule& module);
