/*
 * Builds the whole picture in memory as header, palette and pixels, after checking that the sizes
 * agree.
 */
#include "tools/writers/cel_writer.h"

#include <stdexcept>
#include <string>

namespace {

void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> encode_cel(int width, int height, std::span<const uint8_t> pixels,
                                std::span<const uint8_t, 768> palette)
{
    // Checked before the product below, where a negative side would turn into a huge unsigned one;
    // the limit also keeps each side within its 16-bit field.
    if (width < 0 || height < 0 || width > MAX_CEL_SIDE || height > MAX_CEL_SIDE)
        throw std::invalid_argument("CEL picture: width and height must be 0.." + std::to_string(MAX_CEL_SIDE));
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        throw std::invalid_argument("CEL picture sizes do not match its pixels");
    std::vector<uint8_t> out;
    put_le(out, 0x9119, 2);
    put_le(out, static_cast<uint32_t>(width), 2);
    put_le(out, static_cast<uint32_t>(height), 2);
    put_le(out, 0, 2);  // x offset
    put_le(out, 0, 2);  // y offset
    out.push_back(8);   // bits per pixel
    out.push_back(0);   // not compressed
    put_le(out, static_cast<uint32_t>(pixels.size()), 4);
    // The fields so far take 16 bytes; the rest of the 32-byte header is zeros.
    out.resize(32, 0);
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}
