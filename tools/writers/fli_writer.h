// Writes FLI (0xAF11) and FLC (0xAF12) animations: a 128-byte header, one frame record per frame, and
// the ring frame that turns the last frame back into the first. Whole animations are encoded from
// their frames; the chunk and record builders are there for files made piece by piece.
#pragma once

#include "toolkit/palette.h"

#include <cstdint>
#include <span>
#include <vector>

enum class FliFormat {
    fli,  // 64-level colour chunks, byte deltas, speed in 1/70 s
    flc,  // 256-level colour chunks, word deltas, speed in milliseconds
};

struct FliFrame {
    std::vector<uint8_t> pixels;  // width x height indices, rows from the top
    Palette palette;              // 6-bit components
};

struct FliAnimation {
    FliFormat format = FliFormat::flc;
    int width = 320;
    int height = 200;
    uint32_t delay_ms = 70;
    std::vector<FliFrame> frames;
};

// The whole file: the first frame as colours and byte runs, each later frame (and the ring frame) as
// the colour packets and delta of what changed.
std::vector<uint8_t> encode_fli(const FliAnimation& animation);

// One chunk: 4-byte size (header included), 2-byte type, data.
std::vector<uint8_t> fli_chunk(uint16_t type, std::span<const uint8_t> data);
// One frame record of chunks (0xF1FA), or any other record type.
std::vector<uint8_t> fli_record(std::span<const std::vector<uint8_t>> chunks, uint16_t type = 0xF1FA);
// A whole file: header and the records as given (the caller includes the ring frame).
std::vector<uint8_t> fli_file(FliFormat format, int frame_count, int width, int height, uint32_t delay_ms,
                              std::span<const std::vector<uint8_t>> records);

// Chunk data. Colour packets cover the entries that differ from the previous palette (all entries
// without one); 256-level packets carry components widened to 8 bits (value x 4).
std::vector<uint8_t> encode_colour_packets(const Palette* previous, const Palette& palette, bool eight_bit);
// Byte runs of the whole frame; empty when a line would need more than 255 packets (use a copy chunk).
std::vector<uint8_t> encode_byte_run(std::span<const uint8_t> pixels, int width, int height);
// Changed lines between two frames; empty data when nothing changed.
std::vector<uint8_t> encode_byte_delta(std::span<const uint8_t> previous, std::span<const uint8_t> pixels,
                                       int width, int height);
std::vector<uint8_t> encode_word_delta(std::span<const uint8_t> previous, std::span<const uint8_t> pixels,
                                       int width, int height);
