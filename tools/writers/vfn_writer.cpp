/*
 * Packs 128 glyph bitmaps into one font image and optionally saves it. write_vfn reserves the
 * header and offset table as zeros, then encodes the glyphs in code order, appending each new
 * bitmap and filling in its table entry. Offsets count from the start of the file.
 */
#include "tools/writers/vfn_writer.h"

#include <fstream>
#include <algorithm>
#include <stdexcept>

namespace {

constexpr size_t DESCRIPTION_SIZE = 15;
constexpr size_t TABLE_OFFSET = DESCRIPTION_SIZE + 2;
// 17 + 256 = 273, where the first glyph lands.
constexpr size_t GLYPHS_OFFSET = TABLE_OFFSET + 2 * 128;
constexpr int MAX_GLYPH_WIDTH = 64;
constexpr size_t MAX_OFFSET = 0x7FFF;  // offsets are signed 16-bit

// Overwrites in place, so out must already hold at + 2 bytes.
void put16(std::vector<uint8_t>& out, size_t at, size_t value)
{
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Width, height and the packed rows of one glyph.
std::vector<uint8_t> encode_glyph(const VfnGlyph& glyph)
{
    if (glyph.width < 0 || glyph.width > MAX_GLYPH_WIDTH || glyph.height < 0 ||
        glyph.pixels.size() != static_cast<size_t>(glyph.width) * glyph.height)
        throw std::invalid_argument("VFN glyph: size and pixels do not agree");
    // Rounded up to whole bytes: width 10 takes 2 bytes a row, so with height 3 the glyph is 4 + 6
    // = 10 bytes.
    size_t row_bytes = (static_cast<size_t>(glyph.width) + 7) / 8;
    std::vector<uint8_t> out(4 + row_bytes * glyph.height, 0);
    put16(out, 0, static_cast<size_t>(glyph.width));
    put16(out, 2, static_cast<size_t>(glyph.height));
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
            if (glyph.pixels[static_cast<size_t>(y) * glyph.width + x])
                out[4 + y * row_bytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return out;
}

}  // namespace

std::vector<uint8_t> write_vfn(const VfnFont& font)
{
    std::vector<uint8_t> out(GLYPHS_OFFSET, 0);
    for (size_t i = 0; i < font.description.size() && i < DESCRIPTION_SIZE; ++i)
        out[i] = static_cast<uint8_t>(font.description[i]);
    put16(out, DESCRIPTION_SIZE, TABLE_OFFSET);
    struct Written {
        std::vector<uint8_t> bytes;
        size_t offset;
    };
    std::vector<Written> written;
    for (size_t code = 0; code < font.glyphs.size(); ++code) {
        std::vector<uint8_t> glyph = encode_glyph(font.glyphs[code]);
        // The bytes compared include width and height, so equal bits of another shape do not
        // match. Empty glyphs all share one 4-byte record.
        auto same = std::find_if(written.begin(), written.end(), [&](const Written& w) { return w.bytes == glyph; });
        size_t offset = same != written.end() ? same->offset : out.size();
        if (same == written.end()) {
            // Only a glyph's start must be reachable; the last one may run past the limit.
            if (out.size() > MAX_OFFSET)
                throw std::length_error("VFN font: glyphs beyond the reach of 16-bit offsets");
            out.insert(out.end(), glyph.begin(), glyph.end());
            written.push_back({std::move(glyph), offset});
        }
        put16(out, TABLE_OFFSET + 2 * code, offset);
    }
    return out;
}

void save_vfn(const std::filesystem::path& path, const VfnFont& font)
{
    // Encoding comes first, so a rejected font does not truncate an existing file.
    std::vector<uint8_t> bytes = write_vfn(font);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}
