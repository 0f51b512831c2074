/*
 * Encodes animations bottom-up: lines become packets, packets become chunk data, chunks are
 * wrapped into frame records, and the records follow the file header. Each frame is encoded
 * against the one before it, while the first stands alone as a full picture. Chunk encoders return
 * empty data as a signal, which the frame step reads as either nothing to store or a need for the
 * raw copy. Sizes and counts known only at the end are written as zero and patched afterwards.
 */
#include "tools/writers/fli_writer.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr uint16_t COLOUR_256 = 4, WORD_DELTA = 7, COLOUR_64 = 11, BYTE_DELTA = 12, BYTE_RUN = 15, COPY = 16;

void put_u16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

// Overwrites four bytes that must already exist; nothing is appended.
void set_u32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Length of the run of equal bytes starting at `at`, at most `limit`.
int run_length(std::span<const uint8_t> line, size_t at, int limit)
{
    // The byte at `at` counts itself, so the result is at least 1 and `at` must lie inside the
    // line.
    int run = 1;
    while (at + static_cast<size_t>(run) < line.size() && run < limit && line[at + static_cast<size_t>(run)] == line[at])
        ++run;
    return run;
}

// Packets of one line: runs of three or more equal bytes repeat a byte, everything else is copied.
// `unit` is 1 for bytes and 2 for words (the line's length is then even); sizes count units.
struct LinePackets {
    std::vector<uint8_t> bytes;
    // Kept apart from the bytes because the callers store it in different widths: one byte for
    // byte chunks, 16 bits for word deltas.
    int count = 0;
};

LinePackets byte_run_line(std::span<const uint8_t> line)
{
    LinePackets out;
    size_t at = 0;
    while (at < line.size()) {
        // A positive count means a repeat here and has to fit a signed byte, hence 127.
        int run = run_length(line, at, 127);
        if (run >= 3) {
            out.bytes.push_back(static_cast<uint8_t>(run));
            out.bytes.push_back(line[at]);
            at += static_cast<size_t>(run);
        } else {
            size_t start = at;
            while (at < line.size() && at - start < 128 && run_length(line, at, 3) < 3)
                ++at;
            if (at == start)
                at = start + 1;
            out.bytes.push_back(static_cast<uint8_t>(-static_cast<int>(at - start)));
            out.bytes.insert(out.bytes.end(), line.begin() + static_cast<long>(start), line.begin() + static_cast<long>(at));
        }
        ++out.count;
    }
    return out;
}

// Delta packets of one line (skip, then a run or a literal), for the changed units only. A skip longer
// than 255 columns takes packets of a skip of 255 and an empty run (whose value is still stored).
LinePackets delta_line(std::span<const uint8_t> before, std::span<const uint8_t> after, int unit)
{
    const size_t units = after.size() / static_cast<size_t>(unit);
    auto same = [&](size_t u) {
        return std::equal(after.begin() + static_cast<long>(u * unit), after.begin() + static_cast<long>((u + 1) * unit),
                          before.begin() + static_cast<long>(u * unit));
    };
    auto unit_equal = [&](size_t a, size_t b) {
        return std::equal(after.begin() + static_cast<long>(a * unit), after.begin() + static_cast<long>((a + 1) * unit),
                          after.begin() + static_cast<long>(b * unit));
    };
    LinePackets out;
    // `u` counts units, while `column` is the byte column where the last packet ended.
    size_t u = 0, column = 0;
    while (true) {
        while (u < units && same(u))
            ++u;
        // Unchanged units at the end of the line need no packet, so a line without changes comes
        // back with a count of 0.
        if (u == units)
            break;
        size_t skip = u * static_cast<size_t>(unit) - column;
        // A gap of 600 bytes becomes two empty packets of 255 and a skip of 90 in the real packet;
        // exactly 255 still fits there. Skips count bytes even when the units are words.
        while (skip > 255) {
            out.bytes.push_back(255);
            out.bytes.push_back(0);
            out.bytes.insert(out.bytes.end(), static_cast<size_t>(unit), 0);
            ++out.count;
            skip -= 255;
            column += 255;
        }
        out.bytes.push_back(static_cast<uint8_t>(skip));
        column += skip;
        size_t run = 1;
        // The run looks at the new line only, so it may cover unchanged units; they are rewritten
        // with the value they already hold.
        while (u + run < units && run < 127 && unit_equal(u, u + run))
            ++run;
        if (run >= 3) {
            // The signs are the reverse of the byte runs above: negative repeats one unit,
            // positive copies literal units.
            out.bytes.push_back(static_cast<uint8_t>(-static_cast<int>(run)));
            out.bytes.insert(out.bytes.end(), after.begin() + static_cast<long>(u * unit),
                             after.begin() + static_cast<long>((u + 1) * unit));
        } else {
            size_t end = u + 1;
            // A literal ends at the first unchanged unit or at 127 units, not at a run inside it:
            // the changed units 1 2 2 2 2 stay one literal of five.
            while (end < units && end - u < 127 && !same(end))
                ++end;
            run = end - u;
            out.bytes.push_back(static_cast<uint8_t>(run));
            out.bytes.insert(out.bytes.end(), after.begin() + static_cast<long>(u * unit),
                             after.begin() + static_cast<long>(end * unit));
        }
        u += run;
        column += run * static_cast<size_t>(unit);
        ++out.count;
    }
    return out;
}

void check_frame(std::span<const uint8_t> pixels, int width, int height)
{
    if (width < 1 || height < 1 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        throw std::invalid_argument("FLI frame sizes do not match its pixels");
}

std::span<const uint8_t> line_of(std::span<const uint8_t> pixels, int width, int line)
{
    // A view into the frame's pixels, not a copy, so it is valid only as long as they are.
    return pixels.subspan(static_cast<size_t>(line) * static_cast<size_t>(width), static_cast<size_t>(width));
}

// The chunks that turn one frame (and palette) into the next; the first frame has no previous one.
std::vector<std::vector<uint8_t>> frame_chunks(const FliAnimation& a, const FliFrame* previous, const FliFrame& frame)
{
    const bool flc = a.format == FliFormat::flc;
    std::vector<std::vector<uint8_t>> chunks;
    std::vector<uint8_t> colours = encode_colour_packets(previous ? &previous->palette : nullptr, frame.palette, flc);
    // The data starts with a 2-byte packet count, so a length of 2 means that no colour changed
    // and the chunk is left out.
    if (colours.size() > 2)
        chunks.push_back(fli_chunk(flc ? COLOUR_256 : COLOUR_64, colours));
    if (!previous) {
        std::vector<uint8_t> runs = encode_byte_run(frame.pixels, a.width, a.height);
        // Empty run data means that some line needed too many packets; the pixels are then stored
        // raw.
        chunks.push_back(runs.empty() ? fli_chunk(COPY, frame.pixels) : fli_chunk(BYTE_RUN, runs));
        return chunks;
    }
    // Word deltas need an even width, so an FLC of odd width takes byte deltas like an FLI.
    if (flc && a.width % 2 == 0) {
        std::vector<uint8_t> delta = encode_word_delta(previous->pixels, frame.pixels, a.width, a.height);
        if (!delta.empty())
            chunks.push_back(fli_chunk(WORD_DELTA, delta));
    } else {
        std::vector<uint8_t> delta = encode_byte_delta(previous->pixels, frame.pixels, a.width, a.height);
        if (!delta.empty())
            chunks.push_back(fli_chunk(BYTE_DELTA, delta));
    }
    // May be empty when nothing changed; the caller still writes a record, which keeps one record
    // per frame.
    return chunks;
}

}  // namespace

std::vector<uint8_t> fli_chunk(uint16_t type, std::span<const uint8_t> data)
{
    std::vector<uint8_t> out;
    // The 6 extra bytes are the size field and the type.
    put_u32(out, static_cast<uint32_t>(data.size() + 6));
    put_u16(out, type);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> fli_record(std::span<const std::vector<uint8_t>> chunks, uint16_t type)
{
    std::vector<uint8_t> out;
    put_u32(out, 0);
    put_u16(out, type);
    put_u16(out, static_cast<uint32_t>(chunks.size()));
    // Pads the record header to 16 bytes, so an empty record is 16 bytes long.
    out.resize(16, 0);
    for (const auto& chunk : chunks)
        out.insert(out.end(), chunk.begin(), chunk.end());
    set_u32(out, 0, static_cast<uint32_t>(out.size()));
    return out;
}

std::vector<uint8_t> fli_file(FliFormat format, int frame_count, int width, int height, uint32_t delay_ms,
                              std::span<const std::vector<uint8_t>> records)
{
    std::vector<uint8_t> out;
    put_u32(out, 0);
    put_u16(out, format == FliFormat::flc ? 0xAF12 : 0xAF11);
    put_u16(out, static_cast<uint32_t>(frame_count));
    put_u16(out, static_cast<uint32_t>(width));
    put_u16(out, static_cast<uint32_t>(height));
    put_u16(out, 8);  // bits per pixel
    put_u16(out, 3);  // flags: written properly
    if (format == FliFormat::flc)
        put_u32(out, delay_ms);
    else
        put_u16(out, (delay_ms * 70 + 500) / 1000);
    out.resize(128, 0);
    if (format == FliFormat::flc) {
        // Offsets of the first and second frame records.
        uint32_t first = 128;
        // The second record starts where the first ends; without records both offsets are 128.
        uint32_t second = records.empty() ? first : first + static_cast<uint32_t>(records[0].size());
        set_u32(out, 80, first);
        set_u32(out, 84, second);
    }
    for (const auto& record : records)
        out.insert(out.end(), record.begin(), record.end());
    set_u32(out, 0, static_cast<uint32_t>(out.size()));
    return out;
}

std::vector<uint8_t> encode_colour_packets(const Palette* previous, const Palette& palette, bool eight_bit)
{
    std::vector<uint8_t> out;
    // Room for the packet count, filled in after the loop.
    put_u16(out, 0);
    int packets = 0, entry = 0;
    auto changed = [&](int i) {
        return !previous || !std::equal(palette.begin() + i * 3, palette.begin() + i * 3 + 3, previous->begin() + i * 3);
    };
    for (int i = 0; i < 256;) {
        if (!changed(i)) {
            ++i;
            continue;
        }
        int end = i;
        while (end < 256 && changed(end))
            ++end;
        // The skip counts from the entry after the previous packet. If entries 5, 6 and 10
        // changed, the packets are skip 5 with 2 colours, then skip 3 with 1 colour.
        out.push_back(static_cast<uint8_t>(i - entry));
        out.push_back(static_cast<uint8_t>(end - i));  // 256 entries are written as 0
        for (int c = i * 3; c < end * 3; ++c)
            out.push_back(eight_bit ? static_cast<uint8_t>(palette[static_cast<size_t>(c)] << 2) : palette[static_cast<size_t>(c)]);
        ++packets;
        entry = end;
        i = end;
    }
    out[0] = static_cast<uint8_t>(packets);
    out[1] = static_cast<uint8_t>(packets >> 8);
    return out;
}

std::vector<uint8_t> encode_byte_run(std::span<const uint8_t> pixels, int width, int height)
{
    check_frame(pixels, width, height);
    std::vector<uint8_t> out;
    for (int line = 0; line < height; ++line) {
        LinePackets packets = byte_run_line(line_of(pixels, width, line));
        // The count has one byte; giving up on the whole frame tells the caller to use a copy
        // chunk.
        if (packets.count > 255)
            return {};
        out.push_back(static_cast<uint8_t>(packets.count));
        out.insert(out.end(), packets.bytes.begin(), packets.bytes.end());
    }
    return out;
}

std::vector<uint8_t> encode_byte_delta(std::span<const uint8_t> previous, std::span<const uint8_t> pixels,
                                       int width, int height)
{
    check_frame(pixels, width, height);
    check_frame(previous, width, height);
    int first = 0, last = height - 1;
    while (first < height && std::ranges::equal(line_of(previous, width, first), line_of(pixels, width, first)))
        ++first;
    if (first == height)
        return {};
    // Needs no lower bound, because line `first` is known to differ and stops the loop at the
    // latest.
    while (std::ranges::equal(line_of(previous, width, last), line_of(pixels, width, last)))
        --last;
    std::vector<uint8_t> out;
    put_u16(out, static_cast<uint32_t>(first));
    put_u16(out, static_cast<uint32_t>(last - first + 1));
    for (int line = first; line <= last; ++line) {
        LinePackets packets = delta_line(line_of(previous, width, line), line_of(pixels, width, line), 1);
        // Thrown rather than returned as empty data, which already means that nothing changed.
        if (packets.count > 255)
            throw std::invalid_argument("an FLI line needs more than 255 delta packets");
        out.push_back(static_cast<uint8_t>(packets.count));
        out.insert(out.end(), packets.bytes.begin(), packets.bytes.end());
    }
    return out;
}

std::vector<uint8_t> encode_word_delta(std::span<const uint8_t> previous, std::span<const uint8_t> pixels,
                                       int width, int height)
{
    check_frame(pixels, width, height);
    check_frame(previous, width, height);
    if (width % 2 != 0)
        throw std::invalid_argument("word deltas need an even width");
    std::vector<uint8_t> out;
    put_u16(out, 0);
    int lines = 0, skipped = 0;
    for (int line = 0; line < height; ++line) {
        LinePackets packets = delta_line(line_of(previous, width, line), line_of(pixels, width, line), 2);
        if (packets.count == 0) {
            ++skipped;
            continue;
        }
        // The top two bits of the word must stay clear, as they tell a packet count from a line
        // skip.
        if (packets.count > 0x3FFF)
            throw std::invalid_argument("an FLC line needs too many delta packets");
        // Written only ahead of a changed line, so unchanged lines at the bottom leave no skip.
        // Three skipped lines are stored as 0xFFFD.
        if (skipped)
            put_u16(out, static_cast<uint16_t>(-skipped));  // top bits 11: skip lines
        skipped = 0;
        put_u16(out, static_cast<uint32_t>(packets.count));
        out.insert(out.end(), packets.bytes.begin(), packets.bytes.end());
        ++lines;
    }
    if (lines == 0)
        return {};
    // Counts only the lines that carry packets, not the skipped ones.
    out[0] = static_cast<uint8_t>(lines);
    out[1] = static_cast<uint8_t>(lines >> 8);
    return out;
}

std::vector<uint8_t> encode_fli(const FliAnimation& a)
{
    if (a.frames.empty())
        throw std::invalid_argument("an animation needs at least one frame");
    // Every frame is checked before any is encoded, as each also serves as the previous picture of
    // another.
    for (const FliFrame& frame : a.frames)
        check_frame(frame.pixels, a.width, a.height);
    std::vector<std::vector<uint8_t>> records;
    for (size_t i = 0; i < a.frames.size(); ++i) {
        auto chunks = frame_chunks(a, i ? &a.frames[i - 1] : nullptr, a.frames[i]);
        records.push_back(fli_record(chunks));
    }
    // The ring record leads from the last frame back to the first. With a single frame it compares
    // the frame with itself and holds no chunks.
    auto ring = frame_chunks(a, &a.frames.back(), a.frames.front());
    records.push_back(fli_record(ring));
    // The header's frame count leaves out the ring record, so there is one more record than it
    // says.
    return fli_file(a.format, static_cast<int>(a.frames.size()), a.width, a.height, a.delay_ms, records);
}
