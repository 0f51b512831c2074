/*
 * Builds a complete 8-bit bitmap in memory, headers, palette and then pixel rows, and writes it
 * out in one go. The sizes are worked out first because the header states them before any pixel is
 * stored.
 */
#include "tools/forge/system/bmp_file.h"

#include <fstream>
#include <stdexcept>

namespace forge {

std::vector<uint8_t> encode_bmp(const Picture& picture)
{
    // Rows are padded to a multiple of four bytes, as the format requires: width 5 takes 8.
    const uint32_t row_size = (static_cast<uint32_t>(picture.width) + 3) & ~3u;
    // File header, info header and 256 four-byte palette entries: 1078 bytes.
    const uint32_t pixels_at = 14 + 40 + 256 * 4;
    const uint32_t file_size = pixels_at + row_size * static_cast<uint32_t>(picture.height);
    std::vector<uint8_t> out;
    out.reserve(file_size);
    auto put16 = [&](uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto put32 = [&](uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
    out.insert(out.end(), {'B', 'M'});
    put32(file_size);
    put32(0);
    put32(pixels_at);
    put32(40);  // BITMAPINFOHEADER
    put32(static_cast<uint32_t>(picture.width));
    put32(static_cast<uint32_t>(picture.height));  // positive: rows stored bottom-up
    put16(1);                                      // planes
    put16(8);                                      // bits per pixel
    put32(0);                                      // no compression
    put32(row_size * static_cast<uint32_t>(picture.height));
    put32(2835);  // 72 dpi
    put32(2835);
    put32(256);  // colours used
    put32(0);
    // Repeating the top bits at the bottom spreads 0..63 over the whole of 0..255: 32 becomes 130.
    // Inputs must not exceed 63.
    auto widen = [](uint8_t six_bits) { return static_cast<uint8_t>(six_bits << 2 | six_bits >> 4); };
    // Bitmap palettes are stored blue, green, red, then a zero byte.
    for (int i = 0; i < 256; ++i)
        out.insert(out.end(), {widen(picture.palette[i * 3 + 2]), widen(picture.palette[i * 3 + 1]),
                               widen(picture.palette[i * 3]), 0});
    for (int y = picture.height - 1; y >= 0; --y) {
        auto row = picture.pixels.begin() + static_cast<ptrdiff_t>(y) * picture.width;
        out.insert(out.end(), row, row + picture.width);
        out.resize(out.size() + (row_size - static_cast<uint32_t>(picture.width)), 0);
    }
    return out;
}

void save_bmp(const std::filesystem::path& path, const Picture& picture)
{
    std::vector<uint8_t> bytes = encode_bmp(picture);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream keeps its failed state, so this one test covers both opening and writing.
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace forge
