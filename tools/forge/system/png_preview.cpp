/*
 * Builds a whole PNG in memory and writes it to disk in one go. The pixel rows are gathered into
 * one buffer, compressed by zlib and wrapped with the header and end marker into chunks, each
 * carrying its own length and checksum. Input that doesn't fit the given size, a failed
 * compression and a failed write all end in an exception.
 */
#include "tools/forge/system/png_preview.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace forge {
namespace {

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone, while the CRC covers the four type letters and the data, so
// type_at is noted after the length has been written.
void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put32(out, static_cast<uint32_t>(data.size()));
    size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + type_at, static_cast<uInt>(out.size() - type_at));
    put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

void write_png_rgb(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3)
        throw std::invalid_argument("PNG preview: size and pixels do not agree");
    // Every row starts with filter type 0 (none).
    size_t row_size = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> raw;
    raw.reserve((row_size + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + y * row_size, rgb.begin() + (y + 1) * row_size);
    }
    // compressBound gives the worst case for the buffer; compress2 then replaces packed_size with
    // the bytes really used, and the resize below cuts off the rest before the chunk is built.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        throw std::runtime_error("cannot compress " + path.string());
    packed.resize(packed_size);

    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter set, no interlace

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", packed);
    put_chunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace forge
