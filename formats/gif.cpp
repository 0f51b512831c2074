#include "formats/gif.h"

#include "formats/le_bytes.h"
#include "formats/library.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

namespace {

constexpr int MAX_CODES = 4096;
constexpr int MAX_CODE_SIZE = 12;
constexpr int NO_CODE = -1;

// Reads bytes of a GIF held in memory; every read is bounded by the bytes that remain.
struct ByteStream {
    std::span<const uint8_t> bytes;
    size_t position = 0;

    size_t left() const { return bytes.size() - position; }
    // The next byte, or -1 at the end of the data.
    int next() { return position < bytes.size() ? bytes[position++] : -1; }
    bool take(void* into, size_t count)
    {
        if (left() < count)
            return false;
        std::memcpy(into, bytes.data() + position, count);
        position += count;
        return true;
    }
    void skip(size_t count) { position += std::min(count, left()); }
};

// Skips data sub-blocks up to and including the zero-length terminator (or the end of the data).
void skip_sub_blocks(ByteStream& stream)
{
    for (;;) {
        int length = stream.next();
        if (length <= 0)
            return;
        stream.skip(static_cast<size_t>(length));
    }
}

void skip_extension(ByteStream& stream)
{
    switch (stream.next()) {
    case 0x01:  // plain text
        stream.skip(13);
        skip_sub_blocks(stream);
        break;
    case 0xFE:  // comment
        skip_sub_blocks(stream);
        break;
    case 0xFF:  // application
        stream.skip(12);
        skip_sub_blocks(stream);
        break;
    default: {
        // Graphic control and unknown labels: one sub-block; the block loop then meets the terminator
        // as a 0x00 byte and passes over it.
        int length = stream.next();
        if (length > 0)
            stream.skip(static_cast<size_t>(length));
        break;
    }
    }
}

// Reads a colour table of 2^(bits + 1) entries into the palette from entry 0 on.
bool read_colour_table(ByteStream& stream, int packed, Palette& palette)
{
    size_t entries = size_t{1} << ((packed & 7) + 1);
    return stream.take(palette.data(), entries * 3);
}

// Where decoded bytes go: rows of the block in the order the image stores them (interlaced or not).
// Rows past the picture, and everything of a picture without width, are dropped.
class RowWriter {
public:
    RowWriter(Block* block, bool interlaced) : block_(block), interlaced_(interlaced)
    {
        width_ = block->width;
        height_ = block->height;
        start_row(0);
    }

    void put(uint8_t byte)
    {
        if (width_ == 0)
            return;
        row_[column_] = byte;
        if (++column_ == width_)
            next_row();
    }

    // Writes count bytes that come in reverse order (last byte first) when they all fit in the row.
    bool put_reversed(const uint8_t* last, int count)
    {
        if (width_ - column_ < count)
            return false;
        uint8_t* out = row_ + column_;
        for (int i = 0; i < count; ++i)
            out[i] = last[-i];
        column_ += count;
        if (column_ == width_)
            next_row();
        return true;
    }

private:
    static constexpr int PASS_START[4] = {0, 4, 2, 1};
    static constexpr int PASS_STEP[4] = {8, 8, 4, 2};

    void start_row(int row)
    {
        row_number_ = row;
        column_ = 0;
        bool inside = row >= 0 && row < height_;
        row_ = inside ? block_->pixels() + static_cast<size_t>(row) * static_cast<size_t>(width_) : spare_row();
    }

    uint8_t* spare_row()
    {
        spare_.resize(static_cast<size_t>(std::max(width_, 1)));
        return spare_.data();
    }

    void next_row()
    {
        if (!interlaced_) {
            start_row(row_number_ + 1);
            return;
        }
        if (pass_ == 4) {
            start_row(height_);
            return;
        }
        int row = row_number_ + PASS_STEP[pass_];
        // Passes that hold no row of a short picture are passed over; after the last pass every
        // further byte is dropped.
        while (row >= height_) {
            if (++pass_ == 4) {
                row = height_;
                break;
            }
            row = PASS_START[pass_];
        }
        start_row(row);
    }

    Block* block_;
    bool interlaced_;
    int width_ = 0;
    int height_ = 0;
    int pass_ = 0;
    int row_number_ = 0;
    int column_ = 0;
    uint8_t* row_ = nullptr;
    std::vector<uint8_t> spare_;
};

// Working storage of one decode; static, since decoding runs on the show thread alone.
struct LzwTables {
    std::array<uint16_t, MAX_CODES> prefix;
    std::array<uint8_t, MAX_CODES> suffix;
    std::array<uint8_t, MAX_CODES + 1> stack;
};

LzwTables g_tables;

// Feeds codes of a given width from the image data sub-blocks, least significant bit first. A sub-block
// is read only when the next code needs its bits.
class CodeReader {
public:
    explicit CodeReader(ByteStream& stream) : stream_(stream) {}

    // The next code, or -1 when the data ends before it (a zero-length or short sub-block, or the end).
    int read(int size)
    {
        while (bit_count_ < size) {
            if (block_left_ == 0 && !start_sub_block())
                return -1;
            bits_ |= static_cast<uint32_t>(*block_++) << bit_count_;
            bit_count_ += 8;
            --block_left_;
        }
        int code = static_cast<int>(bits_ & ((1u << size) - 1));
        bits_ >>= size;
        bit_count_ -= size;
        return code;
    }

private:
    bool start_sub_block()
    {
        int length = stream_.next();
        if (length <= 0 || stream_.left() < static_cast<size_t>(length))
            return false;
        block_ = stream_.bytes.data() + stream_.position;
        stream_.position += static_cast<size_t>(length);
        block_left_ = length;
        return true;
    }

    ByteStream& stream_;
    const uint8_t* block_ = nullptr;
    int block_left_ = 0;
    uint32_t bits_ = 0;
    int bit_count_ = 0;
};

bool decode_lzw(ByteStream& stream, int minimum_size, RowWriter& out)
{
    if (minimum_size < 2 || minimum_size > 8)
        return false;
    LzwTables& t = g_tables;
    const int clear = 1 << minimum_size;
    const int end = clear + 1;
    int code_size = minimum_size + 1;
    int next_free = clear + 2;
    int limit = 1 << code_size;
    int previous = NO_CODE;
    int first = 0;
    CodeReader codes(stream);

    for (;;) {
        const int read = codes.read(code_size);
        if (read < 0)
            return false;
        if (read == end)
            return true;
        if (read > next_free)
            return false;
        if (read == clear) {
            next_free = clear + 2;
            code_size = minimum_size + 1;
            limit = 1 << code_size;
            previous = NO_CODE;
            continue;
        }
        int code = read;
        uint8_t* top = t.stack.data();
        if (code == next_free) {
            if (previous == NO_CODE)
                return false;
            *top++ = static_cast<uint8_t>(first);
            code = previous;
        }
        while (code >= clear) {
            *top++ = t.suffix[static_cast<size_t>(code)];
            code = t.prefix[static_cast<size_t>(code)];
        }
        first = code;
        *top++ = static_cast<uint8_t>(first);
        // The stack holds the string last byte first.
        const int length = static_cast<int>(top - t.stack.data());
        if (!out.put_reversed(top - 1, length)) {
            while (top != t.stack.data())
                out.put(*--top);
        }
        if (next_free < MAX_CODES && previous != NO_CODE) {
            t.suffix[static_cast<size_t>(next_free)] = static_cast<uint8_t>(first);
            t.prefix[static_cast<size_t>(next_free)] = static_cast<uint16_t>(previous);
            if (++next_free == limit && code_size < MAX_CODE_SIZE) {
                ++code_size;
                limit <<= 1;
            }
        }
        previous = read;
    }
}

}  // namespace

Block* decode_gif(std::span<const uint8_t> bytes, Palette& palette)
{
    ByteStream stream{bytes};
    uint8_t screen[13];
    if (!stream.take(screen, sizeof screen) || std::memcmp(screen, "GIF", 3) != 0)
        return nullptr;
    if ((screen[10] & 0x80) && !read_colour_table(stream, screen[10], palette))
        return nullptr;

    for (;;) {
        int introducer = stream.next();
        if (introducer == 0x00)
            continue;
        if (introducer == '!') {
            skip_extension(stream);
            continue;
        }
        if (introducer != ',')
            return nullptr;  // the trailer, a stray byte or the end of the data before any image
        break;
    }

    uint8_t descriptor[9];
    if (!stream.take(descriptor, sizeof descriptor))
        return nullptr;
    if ((descriptor[8] & 0x80) && !read_colour_table(stream, descriptor[8], palette))
        return nullptr;
    int minimum_size = stream.next();
    if (minimum_size < 0)
        return nullptr;
    int width = le16_at(descriptor + 4);
    int height = le16_at(descriptor + 6);
    if (width > INT16_MAX || height > INT16_MAX)
        return nullptr;  // a block's sizes are 16-bit signed
    Block* block = new_block(static_cast<int16_t>(width), static_cast<int16_t>(height));
    if (!block)
        return nullptr;
    for (uint8_t& component : palette)
        component >>= 2;

    RowWriter out(block, (descriptor[8] & 0x40) != 0);
    if (!decode_lzw(stream, minimum_size, out)) {
        free_block(block);
        return nullptr;
    }
    return block;
}

Block* load_gif(const char* name, Palette& palette)
{
    DataFile file = open_data_file(name);
    if (!file)
        return nullptr;
    std::vector<uint8_t> bytes = file.read_rest();
    file.close();
    return decode_gif(bytes, palette);
}
