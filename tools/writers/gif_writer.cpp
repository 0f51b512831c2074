/*
 * Encodes an indexed picture as a complete GIF byte stream. The span overload of encode_gif
 * validates its input, writes the headers and colour table, then passes the rows, reordered if
 * interlaced, to compress. That function turns them into codes of growing width and feeds a
 * CodePacker, which appends sub-blocks to the same output buffer. The Palette overload widens its
 * components and forwards to the other. Since compress checks nothing, its data must already be
 * non-empty with each index inside the table.
 */
#include "tools/writers/gif_writer.h"

#include <stdexcept>

#include "tools/writers/le_bytes.h"

namespace {

constexpr int MAX_CODES = 4096;

// Packs codes least significant bit first into 255-byte sub-blocks.
class CodePacker {
public:
    explicit CodePacker(LittleEndianBytes& out) : out_(out) {}

    // Places the code above the bits still waiting. At most 7 bits wait between calls, so a 12-bit
    // code fits the 32-bit accumulator. The 3-bit codes 4, 1 and 6 add up to 4 + 8 + 384 = 396 in
    // 9 bits: byte 140 goes out and a single 1 bit stays.
    void put(int code, int size)
    {
        accumulator_ |= static_cast<uint32_t>(code) << bit_count_;
        bit_count_ += size;
        while (bit_count_ >= 8) {
            push(static_cast<uint8_t>(accumulator_));
            accumulator_ >>= 8;
            bit_count_ -= 8;
        }
    }

    // Call once, after the last code. A partial byte goes out with its upper bits zero, and the
    // last block has to precede the terminator.
    void finish()
    {
        if (bit_count_ > 0)
            push(static_cast<uint8_t>(accumulator_));
        flush_block();
        out_.u8(0);  // block terminator
    }

private:
    void push(uint8_t byte)
    {
        block_[block_length_++] = byte;
        if (block_length_ == 255)
            flush_block();
    }
    void flush_block()
    {
        // A zero length byte would end the image data early, so an empty block is not written.
        if (block_length_ == 0)
            return;
        out_.u8(static_cast<uint8_t>(block_length_));
        out_.raw({block_, static_cast<size_t>(block_length_)});
        block_length_ = 0;
    }

    LittleEndianBytes& out_;
    uint32_t accumulator_ = 0;
    int bit_count_ = 0;
    uint8_t block_[255];
    int block_length_ = 0;
};

// GIF's LZW: the dictionary is a (prefix code, byte) -> code table, emptied with a clear code when full.
void compress(std::span<const uint8_t> data, int min_code_size, LittleEndianBytes& out)
{
    const int clear = 1 << min_code_size;
    const int end = clear + 1;
    // Indexed by prefix * 256 + byte. 0 can mean "absent" because new codes start at clear + 2.
    std::vector<uint16_t> child(static_cast<size_t>(MAX_CODES) * 256, 0);
    // Lists the filled slots, so a reset touches fewer than 4096 entries instead of the whole
    // table of 1048576.
    std::vector<uint32_t> used;
    int code_size = min_code_size + 1;
    int next = clear + 2;
    CodePacker packer(out);

    auto reset = [&] {
        for (uint32_t slot : used)
            child[slot] = 0;
        used.clear();
        code_size = min_code_size + 1;
        next = clear + 2;
    };

    packer.put(clear, code_size);
    int prefix = data[0];
    for (size_t i = 1; i < data.size(); ++i) {
        uint8_t byte = data[i];
        uint32_t slot = static_cast<uint32_t>(prefix) * 256 + byte;
        if (child[slot] != 0) {
            prefix = child[slot];
            continue;
        }
        // The longest known string ends here: emit its code, then store that string plus this byte
        // under the next free code.
        packer.put(prefix, code_size);
        child[slot] = static_cast<uint16_t>(next);
        used.push_back(slot);
        ++next;
        // The reader widens its codes one entry later than the writer adds them.
        if (next > (1 << code_size) && code_size < 12)
            ++code_size;
        // The clear code goes out at the old width, before reset narrows it. The current byte then
        // begins the first string of the new dictionary.
        if (next == MAX_CODES) {
            packer.put(clear, code_size);
            reset();
        }
        prefix = byte;
    }
    packer.put(prefix, code_size);
    // The reader adds one more entry after the last data code, which may widen the end code.
    if (next == (1 << code_size) && code_size < 12 && next > clear + 2)
        ++code_size;
    packer.put(end, code_size);
    packer.finish();
}

std::vector<uint8_t> interlace_rows(int width, int height, std::span<const uint8_t> pixels)
{
    // For height 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so each row is
    // copied exactly once.
    std::vector<uint8_t> rows;
    rows.reserve(pixels.size());
    static constexpr int start[4] = {0, 4, 2, 1};
    static constexpr int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            rows.insert(rows.end(), pixels.begin() + static_cast<ptrdiff_t>(y) * width,
                        pixels.begin() + static_cast<ptrdiff_t>(y + 1) * width);
    return rows;
}

}  // namespace

std::vector<uint8_t> encode_gif(int width, int height, std::span<const uint8_t> pixels,
                                std::span<const uint8_t> colours8, GifOptions options)
{
    if (width < 1 || width > 65535 || height < 1 || height > 65535)
        throw std::invalid_argument("gif: size out of range");
    size_t count = static_cast<size_t>(width) * height;
    if (pixels.size() < count)
        throw std::invalid_argument("gif: fewer pixels than width x height");
    size_t entries = colours8.size() / 3;
    if (entries < 1 || entries > 256)
        throw std::invalid_argument("gif: colour table must hold 1 to 256 entries");
    // Smallest width that covers the entries, at least 1: 5 entries give 3 bits, a table padded to
    // 8 and the flag byte 0xA2 below.
    int table_bits = 1;
    while ((size_t{1} << table_bits) < entries)
        ++table_bits;
    pixels = pixels.first(count);
    for (uint8_t index : pixels)
        if (index >= entries)
            throw std::invalid_argument("gif: pixel index outside the colour table");

    LittleEndianBytes out;
    out.text("GIF87a", 6);
    out.u16(static_cast<uint16_t>(width));
    out.u16(static_cast<uint16_t>(height));
    out.u8(static_cast<uint8_t>(0x80 | ((table_bits - 1) << 4) | (table_bits - 1)));
    out.u8(0);  // background index
    out.u8(0);  // aspect
    out.raw(colours8.first(entries * 3));
    for (size_t i = entries; i < (size_t{1} << table_bits); ++i) {
        out.u8(0);
        out.u8(0);
        out.u8(0);
    }
    out.u8(',');
    out.u16(0);
    out.u16(0);
    out.u16(static_cast<uint16_t>(width));
    out.u16(static_cast<uint16_t>(height));
    out.u8(options.interlaced ? 0x40 : 0x00);
    // GIF does not allow a minimum code size below 2, even for two colours. Pixel indices stay
    // below 1 << min_code_size, so none collides with the clear or end code.
    int min_code_size = table_bits < 2 ? 2 : table_bits;
    out.u8(static_cast<uint8_t>(min_code_size));
    if (options.interlaced)
        compress(interlace_rows(width, height, pixels), min_code_size, out);
    else
        compress(pixels, min_code_size, out);
    out.u8(';');
    return std::move(out.bytes);
}

std::vector<uint8_t> encode_gif(int width, int height, std::span<const uint8_t> pixels, const Palette& palette,
                                GifOptions options)
{
    // A palette fills all 256 entries, so any byte is a valid index. Component 32 becomes 130 and
    // 63 becomes 255.
    std::array<uint8_t, 768> colours8;
    for (size_t i = 0; i < colours8.size(); ++i)
        colours8[i] = widen_component(palette[i]);
    return encode_gif(width, height, pixels, std::span<const uint8_t>(colours8), options);
}
