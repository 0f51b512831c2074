/*
 * Collects the runs first, because the size written in front of them is known only once they are
 * complete.
 */
#include "tools/writers/cmp_writer.h"

#include "tools/writers/le_bytes.h"

std::vector<uint8_t> encode_run_length_picture(std::span<const uint8_t> pixels)
{
    LittleEndianBytes runs;
    size_t i = 0;
    while (i < pixels.size()) {
        uint8_t colour = pixels[i];
        size_t length = 1;
        // The cap fits the 16-bit length: 70000 equal pixels become runs of 65535 and 4465.
        while (i + length < pixels.size() && pixels[i + length] == colour && length < 65535)
            ++length;
        runs.u16(static_cast<uint16_t>(length));
        runs.u8(colour);
        i += length;
    }
    LittleEndianBytes out;
    // The size counts its own 4 bytes.
    out.i32(static_cast<int32_t>(4 + runs.bytes.size()));
    out.raw(runs.bytes);
    return std::move(out.bytes);
}
