/*
 * Plays FLI and FLC animations by decoding each frame straight into the draw target's pixels and
 * sending colour changes to the palette as they are met. Opening copies the file into one shared
 * player and splits it into frame records; each call for the next frame then decodes one record.
 * Delta chunks change only parts of the picture already there, so records must be decoded in order
 * over undisturbed pixels. The target must be set before opening, since its pixel pointer is taken
 * then, and that memory must outlive playback. A bad chunk ends its frame with an error and leaves
 * what was already drawn.
 */
#include "toolkit/fli.h"

#include "formats/le_bytes.h"
#include "formats/library.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace {

constexpr size_t HEADER_SIZE = 128;
constexpr size_t RECORD_HEADER_SIZE = 16;
// Four bytes of size, which counts this header too, then two bytes of type.
constexpr size_t CHUNK_HEADER_SIZE = 6;

// The spans in records point into data, so data must not change once split_records has run; both
// are replaced together when the player is reset.
struct FliPlayer {
    bool open = false;
    uint8_t header[HEADER_SIZE] = {};
    int frame_count = 0;  // F: frames before the ring frame
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data;                      // every frame record, as read
    std::vector<std::span<const uint8_t>> records;  // F + 1 records (empty where the file ends early)
    // Number of the record last tried, counted from 1; 0 before the first frame.
    int counter = 0;
    // Borrowed from the draw target, never freed here.
    uint8_t* pixels = nullptr;
};

FliPlayer g_player;

// Reads a chunk's data; each read fails rather than pass the end of the chunk.
struct ChunkReader {
    const uint8_t* at;
    const uint8_t* end;

    // at moves on only after this check, so it never passes end; a negative difference would turn
    // into a huge size_t.
    bool has(size_t count) const { return static_cast<size_t>(end - at) >= count; }
    bool byte(int& value)
    {
        if (!has(1))
            return false;
        value = *at++;
        return true;
    }
    bool signed_byte(int& value)
    {
        if (!has(1))
            return false;
        value = static_cast<int8_t>(*at++);
        return true;
    }
    bool word(int& value)
    {
        if (!has(2))
            return false;
        value = le16_at(at);
        at += 2;
        return true;
    }
};

// The animation's frame: width x height pixels, rows width apart. Writes that would leave it fail.
struct Frame {
    uint8_t* pixels;
    int width;
    int height;

    size_t size() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    // The bounds are those of the whole frame, not of a line. In a 320 x 200 frame, 20 pixels at
    // offset 63990 would end at 64010, past 64000, and give null. A count of 0 is allowed.
    uint8_t* span_at(long long offset, long long count) const
    {
        if (offset < 0 || count < 0 || static_cast<unsigned long long>(offset + count) > size())
            return nullptr;
        return pixels + offset;
    }
    long long offset(long long line, long long column) const { return line * width + column; }
};

bool fill(const Frame& frame, long long offset, long long count, uint8_t value)
{
    uint8_t* out = frame.span_at(offset, count);
    if (!out)
        return false;
    std::memset(out, value, static_cast<size_t>(count));
    return true;
}

bool copy(const Frame& frame, long long offset, long long count, ChunkReader& in)
{
    // Both sides are checked before a byte moves, so a failed copy changes neither the picture nor
    // the reading position.
    uint8_t* out = frame.span_at(offset, count);
    if (!out || !in.has(static_cast<size_t>(count)))
        return false;
    std::memcpy(out, in.at, static_cast<size_t>(count));
    in.at += count;
    return true;
}

// Colour packets: skip, count (0 = 256), then count triplets; each packet goes to the display at once.
bool decode_colours(ChunkReader& in, bool eight_bit)
{
    // Entries that no packet sets stay 0 here, but they never reach the display, as each packet
    // sends only its own range.
    Palette working{};
    int packets = 0, entry = 0;
    if (!in.word(packets))
        return false;
    for (int p = 0; p < packets; ++p) {
        int skip = 0, count = 0;
        if (!in.byte(skip) || !in.byte(count))
            return false;
        // The skip counts from the end of the packet before: skip 10 with count 5 sets entries 10
        // to 14, and a following skip of 2 starts at 17.
        entry += skip;
        count = count == 0 ? 256 : count;
        if (entry + count > 256 || !in.has(static_cast<size_t>(count) * 3))
            return false;
        // The palette takes six-bit components, so eight-bit ones lose their low two bits: 255
        // becomes 63.
        for (int i = 0; i < count * 3; ++i)
            working[static_cast<size_t>(entry * 3 + i)] = eight_bit ? static_cast<uint8_t>(in.at[i] >> 2) : in.at[i];
        in.at += count * 3;
        set_palette_range(entry, entry + count - 1, working);
        entry += count;
    }
    return true;
}

// Changes a block of neighbouring lines. In each packet a positive size copies that many pixels
// from the chunk, and a negative one repeats a single value.
bool decode_byte_delta(ChunkReader& in, const Frame& frame)
{
    int first = 0, lines = 0;
    if (!in.word(first) || !in.word(lines))
        return false;
    for (int line = first; line < first + lines; ++line) {
        int packets = 0;
        if (!in.byte(packets))
            return false;
        long long column = 0;
        for (int p = 0; p < packets; ++p) {
            int skip = 0, size = 0;
            if (!in.byte(skip) || !in.signed_byte(size))
                return false;
            column += skip;
            if (size > 0) {
                if (!copy(frame, frame.offset(line, column), size, in))
                    return false;
                column += size;
            } else {
                int value = 0;
                if (!in.byte(value) || !fill(frame, frame.offset(line, column), -size, static_cast<uint8_t>(value)))
                    return false;
                // size is zero or negative here, so subtracting it moves the column to the right:
                // -5 fills five pixels and moves on by 5.
                column -= size;
            }
        }
    }
    return true;
}

bool decode_word_delta(ChunkReader& in, const Frame& frame)
{
    // Counts only the lines that carry packets. The control words below leave it alone, yet the
    // loop still ends, because each pass reads a word and fails when the chunk runs out.
    int lines_left = 0;
    if (!in.word(lines_left))
        return false;
    long long line = 0;
    int last_pixel = -1;
    while (lines_left > 0) {
        int word = 0;
        if (!in.word(word))
            return false;
        // The top two bits tell control words from a packet count, which is therefore below
        // 0x4000. Each continue goes back to the while loop for the next word of the same line.
        switch (word >> 14) {
        case 3:  // skip lines
            // The word is a negative 16-bit number, so line only grows: 0xFFFB is -5 and skips
            // five lines.
            line -= static_cast<int16_t>(word);
            continue;
        case 2:  // the line's last pixel, written after its packets
            last_pixel = word & 0xFF;
            continue;
        case 1:
            continue;
        default:
            break;
        }
        long long column = 0;
        for (int p = 0; p < word; ++p) {
            int skip = 0, count = 0;
            if (!in.byte(skip) || !in.signed_byte(count))
                return false;
            column += skip;
            if (count > 0) {
                // Counts are in pairs of pixels, while the skip is in single pixels.
                if (!copy(frame, frame.offset(line, column), 2LL * count, in))
                    return false;
                column += 2LL * count;
            } else {
                // A negative count repeats one pair from the chunk: -3 writes the same two bytes
                // three times, six pixels in all.
                uint8_t* out = frame.span_at(frame.offset(line, column), -2LL * count);
                if (!out || !in.has(2))
                    return false;
                for (int i = 0; i < -count; ++i)
                    std::memcpy(out + 2 * i, in.at, 2);
                in.at += 2;
                column -= 2LL * count;
            }
        }
        // Coming after the packets, this wins over anything they wrote in the last column. -1
        // means no such pixel was given, since 0 is a valid colour; it is set again for each line.
        if (last_pixel >= 0 && !fill(frame, frame.offset(line, frame.width - 1), 1, static_cast<uint8_t>(last_pixel)))
            return false;
        last_pixel = -1;
        ++line;
        --lines_left;
    }
    return true;
}

// Rebuilds the whole picture from the top line down, without skips. The signs are the reverse of
// decode_byte_delta's: a positive size repeats one value, a negative one copies pixels. A line
// ends with its packet count, not on reaching the width.
bool decode_byte_run(ChunkReader& in, const Frame& frame)
{
    for (int line = 0; line < frame.height; ++line) {
        int packets = 0;
        if (!in.byte(packets))
            return false;
        long long column = 0;
        for (int p = 0; p < packets; ++p) {
            int size = 0;
            if (!in.signed_byte(size))
                return false;
            if (size > 0) {
                int value = 0;
                if (!in.byte(value) || !fill(frame, frame.offset(line, column), size, static_cast<uint8_t>(value)))
                    return false;
                column += size;
            } else {
                if (!copy(frame, frame.offset(line, column), -size, in))
                    return false;
                column -= size;
            }
        }
    }
    return true;
}

bool decode_chunk(int type, ChunkReader& in, const Frame& frame)
{
    switch (type) {
    case FLI_COLOUR_256:
        return decode_colours(in, true);
    case FLI_COLOUR_64:
        return decode_colours(in, false);
    case FLI_BYTE_DELTA:
        return decode_byte_delta(in, frame);
    case FLI_WORD_DELTA:
        return decode_word_delta(in, frame);
    case FLI_BLACK:
        std::memset(frame.pixels, 0, frame.size());
        return true;
    case FLI_BYTE_RUN:
        return decode_byte_run(in, frame);
    case FLI_COPY:
        return copy(frame, 0, static_cast<long long>(frame.size()), in);
    // Ignored but not an error: decode_record finds the next chunk from the declared size, not
    // from how much was read.
    case FLI_POSTAGE_STAMP:
        return true;
    default:
        return false;
    }
}

// Decodes every chunk of a frame record; each chunk's data ends at its declared size, and the next
// chunk starts there.
bool decode_record(std::span<const uint8_t> record, const Frame& frame)
{
    if (record.size() < RECORD_HEADER_SIZE)
        return false;
    // A prefix record draws nothing but still counts as a frame that succeeded.
    if (le16_at(&record[4]) == FLI_PREFIX_TYPE)
        return true;
    const int chunks = le16_at(&record[6]);
    size_t position = RECORD_HEADER_SIZE;
    for (int c = 0; c < chunks; ++c) {
        if (record.size() - position < CHUNK_HEADER_SIZE)
            return false;
        const uint32_t size = le32_at(&record[position]);
        const int type = le16_at(&record[position + 4]);
        // A smaller size would put the reader's end before its start.
        if (size < CHUNK_HEADER_SIZE)
            return false;
        // Comparing with what is left avoids adding an unchecked size to position. A chunk that
        // claims 500 bytes with 300 left gets 300, and position never passes the record's end.
        const size_t end = size > record.size() - position ? record.size() : position + size;
        ChunkReader in{record.data() + position + CHUNK_HEADER_SIZE, record.data() + end};
        if (!decode_chunk(type, in, frame))
            return false;
        position = end;
    }
    return true;
}

// Splits the data after the header into F + 1 records. A record that claims less than its own header
// holds just the header; one that runs past the end of the file holds what is there.
void split_records(FliPlayer& player)
{
    size_t position = 0;
    const size_t total = player.data.size();
    for (int i = 0; i <= player.frame_count; ++i) {
        // An empty span keeps the list at F + 1 entries; decode_record rejects it, so the missing
        // frame is reported when playback gets there.
        if (total - position < RECORD_HEADER_SIZE) {
            player.records.emplace_back();
            continue;
        }
        // At least a header's length, so that a size of 0 still moves position forward.
        const size_t size = std::max<size_t>(le32_at(&player.data[position]), RECORD_HEADER_SIZE);
        const size_t end = size > total - position ? total : position + size;
        player.records.emplace_back(player.data.data() + position, end - position);
        position = end;
    }
}

}  // namespace

int open_fli_bytes(std::span<const uint8_t> bytes)
{
    // Closing first means that a failed open leaves no animation playing, not even the one before.
    close_fli();
    FliPlayer& player = g_player;
    if (bytes.size() < HEADER_SIZE)
        return FLI_NOT_ANIMATION;
    std::memcpy(player.header, bytes.data(), HEADER_SIZE);
    const uint16_t magic = le16_at(player.header + 4);
    if (magic != FLI_MAGIC && magic != FLC_MAGIC)
        return FLI_NOT_ANIMATION;
    player.frame_count = le16_at(player.header + 6);
    player.width = le16_at(player.header + 8);
    player.height = le16_at(player.header + 10);
    // Frames are decoded straight into the target, so the animation must fit inside it.
    const DrawTarget& target = draw_target();
    // The products are taken as long long because 65535 x 65535 does not fit an int, and a
    // negative target size counts as 0.
    if (!target.pixels || static_cast<long long>(player.width) * player.height >
                              static_cast<long long>(std::max<int>(target.width, 0)) * std::max<int>(target.height, 0))
        return FLI_NOT_ANIMATION;
    player.pixels = target.pixels;
    // The player keeps its own copy, so the caller's bytes may go away after the call. It must be
    // made before split_records, whose spans point into it.
    player.data.assign(bytes.begin() + HEADER_SIZE, bytes.end());
    split_records(player);
    player.counter = 0;
    player.open = true;
    return FLI_OK;
}

int open_fli(const char* name)
{
    close_fli();
    DataFile file = open_data_file(name);
    if (!file)
        return FLI_CANNOT_OPEN;
    const std::vector<uint8_t> bytes = file.read_rest();
    file.close();
    return open_fli_bytes(bytes);
}

int next_fli_frame()
{
    FliPlayer& player = g_player;
    if (!player.open)
        return FLI_BAD_FRAME;
    // After the ring frame, which has turned the picture back into the first frame, playback goes on
    // with the second record.
    if (++player.counter > player.frame_count + 1)
        player.counter = 2;
    // With frame_count 3 the first four calls decode records 0 to 3, the fourth returning
    // FLI_RING_FRAME; the fifth finds the counter at 5, sets it to 2 and decodes record 1.
    const size_t index = static_cast<size_t>(player.counter - 1);
    // Reached when frame_count is 0: the ring frame is then the only record, and the second call
    // asks for index 1.
    if (index >= player.records.size())
        return FLI_BAD_FRAME;
    // The counter has already moved on, so after a failure the next call tries the following
    // record, not this one again.
    if (!decode_record(player.records[index], Frame{player.pixels, player.width, player.height}))
        return FLI_BAD_FRAME;
    return player.counter > player.frame_count ? FLI_RING_FRAME : FLI_OK;
}

// Frees the file data and forgets the target's pixels without changing the picture.
void close_fli() { g_player = FliPlayer{}; }

uint32_t fli_frame_delay_ms()
{
    const FliPlayer& player = g_player;
    if (!player.open)
        return 0;
    // FLC files store the delay in milliseconds as 32 bits, FLI files as 16 bits in seventieths of
    // a second.
    if (le16_at(player.header + 4) == FLC_MAGIC)
        return le32_at(player.header + 16);
    // Adding half the divisor rounds to the nearest millisecond: 6 ticks are 85.7 ms, and 6035 /
    // 70 gives 86.
    return (le16_at(player.header + 16) * 1000u + 35u) / 70u;
}
