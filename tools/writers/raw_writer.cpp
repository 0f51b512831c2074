/*
 * Copies the table unchanged. Rows below 1 are refused before the cast to size_t could wrap a
 * negative count.
 */
#include "tools/writers/raw_writer.h"

#include <stdexcept>

std::vector<uint8_t> encode_raw_table(std::span<const uint8_t> table, int rows)
{
    if (rows < 1 || table.size() != static_cast<size_t>(rows) * 256)
        throw std::invalid_argument("raw table: size is not rows x 256");
    return {table.begin(), table.end()};
}
