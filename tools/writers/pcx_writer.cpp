/*
 * Encodes an indexed picture as a PCX file in memory. encode_pcx checks the sizes, fills the
 * 128-byte header, has encode_line compress each row on its own so that no run crosses a row, and
 * appends the marker and palette.
 */
#include "tools/writers/pcx_writer.h"

#include <stdexcept>
#include <string>

namespace {

void put_u16(std::vector<uint8_t>& out, int value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Runs of up to 63 equal bytes; a single byte below 0xC0 stands for itself.
void encode_line(std::vector<uint8_t>& out, std::span<const uint8_t> line)
{
    // The top two bits mark a run count, which leaves six bits and a limit of 63. A lone byte from
    // 0xC0 up would look like a count, so it is written as a run of 1: 5, 5, 5, 200 becomes C3 05
    // C1 C8.
    for (size_t at = 0; at < line.size();) {
        size_t run = 1;
        while (at + run < line.size() && run < 63 && line[at + run] == line[at])
            ++run;
        if (run > 1 || line[at] >= 0xC0)
            out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(line[at]);
        at += run;
    }
}

}  // namespace

std::vector<uint8_t> encode_pcx(int width, int height, std::span<const uint8_t> pixels,
                                std::span<const uint8_t, 768> palette_rgb8)
{
    if (width < 1 || height < 1 || width > MAX_PCX_SIDE || height > MAX_PCX_SIDE)
        throw std::invalid_argument("PCX picture: width and height must be 1.." + std::to_string(MAX_PCX_SIDE));
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        throw std::invalid_argument("PCX picture sizes do not match its pixels");
    std::vector<uint8_t> out{10, 5, 1, 8};
    put_u16(out, 0);
    put_u16(out, 0);
    // The window's right and bottom edges are inclusive, hence the minus one.
    put_u16(out, width - 1);
    put_u16(out, height - 1);
    put_u16(out, 72);
    put_u16(out, 72);
    out.resize(out.size() + 48 + 1, 0);  // 16-colour palette, reserved byte
    out.push_back(1);                    // planes
    put_u16(out, width);                 // bytes per line
    put_u16(out, 1);                     // colour palette
    // 70 bytes are written so far; zeros fill the header to its fixed 128, where the picture data
    // begins.
    out.resize(128, 0);
    for (int row = 0; row < height; ++row)
        encode_line(out, pixels.subspan(static_cast<size_t>(row) * static_cast<size_t>(width), static_cast<size_t>(width)));
    out.push_back(12);
    out.insert(out.end(), palette_rgb8.begin(), palette_rgb8.end());
    return out;
}
