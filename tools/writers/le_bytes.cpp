/*
 * Writes a whole byte buffer to disk, replacing an existing file.
 */
#include "tools/writers/le_bytes.h"

#include <cstdio>
#include <stdexcept>

void save_bytes(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot create " + path.string());
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the test, so the handle is released even after a short write.
    if (std::fclose(file) != 0 || !written)
        throw std::runtime_error("cannot write " + path.string());
}
