// Raw table writer: rows of 256 palette indices, stored as they are (the shade table "shade.dat").
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Throws std::invalid_argument unless the table is exactly rows x 256 bytes.
std::vector<uint8_t> encode_raw_table(std::span<const uint8_t> table, int rows);
