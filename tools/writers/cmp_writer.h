// Run-length picture writer (".cmp"): a 32-bit total size, then runs of (16-bit length, colour).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Encodes the pixels (row order, rows run on across their ends) as maximal runs of one colour, each at most
// 65535 long. Colour 0 runs are kept: the reader skips their length, leaving what lies underneath.
std::vector<uint8_t> encode_run_length_picture(std::span<const uint8_t> pixels);
