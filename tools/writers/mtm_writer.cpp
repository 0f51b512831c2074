/*
 * Turns an MtmModule into the bytes of an MTM file. write_mtm first runs check, whose limits let
 * the later code index patterns and pack bit fields without further tests. It then encodes each
 * channel of each pattern as a track, keeps one copy of equal tracks, and writes the sections in a
 * fixed order. The file holds no section offsets, so counts, lengths and order must agree with
 * what is written.
 */
#include "tools/writers/mtm_writer.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "tools/writers/le_bytes.h"

namespace {

// 3 + 1 + 20 for the start and title, 10 for the counts and settings, and 32 pan bytes. It only
// sizes the reserve in write_mtm.
constexpr int HEADER_BYTES = 66;
constexpr int TRACK_BYTES = MTM_ROWS * 3;

// Writes exactly size bytes, cutting or zero-filling the text. A text that fills the field gets no
// terminating zero.
void put_text(std::vector<uint8_t>& out, const std::string& text, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        put_u8(out, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void refuse(const std::string& why)
{
    throw std::invalid_argument("MTM: " + why);
}

// Throws at the first broken limit. The pattern count is tested before the orders that refer to
// it, and the cell count must be exact because encode_track indexes cells directly.
void check(const MtmModule& module)
{
    if (module.channels < 1 || module.channels > MTM_MAX_CHANNELS)
        refuse("channel count " + std::to_string(module.channels) + " is outside 1..32");
    if (module.samples.size() > MTM_MAX_SAMPLES)
        refuse(std::to_string(module.samples.size()) + " samples, the format holds 63");
    if (module.patterns.empty() || module.patterns.size() > MTM_MAX_PATTERNS)
        refuse(std::to_string(module.patterns.size()) + " patterns, the format holds 1..128");
    if (module.orders.empty() || module.orders.size() > MTM_MAX_ORDERS)
        refuse(std::to_string(module.orders.size()) + " orders, the format holds 1..128");
    if (module.comment.size() > 0xFFFF)
        refuse("comment longer than 65535 bytes");
    for (uint8_t order : module.orders)
        if (order >= module.patterns.size())
            refuse("order names pattern " + std::to_string(order) + ", which does not exist");
    for (const auto& sample : module.samples) {
        if (sample.volume > 64)
            refuse("sample \"" + sample.name + "\" has volume above 64");
        if (sample.finetune < -8 || sample.finetune > 7)
            refuse("sample \"" + sample.name + "\" has finetune outside -8..7");
        // An end of 0 means no loop, and the start is then ignored. Otherwise the loop must hold
        // at least one sample.
        if (sample.loop_end != 0 && (sample.loop_start >= sample.loop_end || sample.loop_end > sample.pcm.size()))
            refuse("sample \"" + sample.name + "\" has a loop outside its data");
    }
    for (const auto& pattern : module.patterns) {
        if (pattern.cells.size() != static_cast<size_t>(MTM_ROWS * module.channels))
            refuse("a pattern does not hold 64 rows of every channel");
        for (const auto& cell : pattern.cells) {
            if (cell.note > MTM_MAX_NOTE)
                refuse("note " + std::to_string(cell.note) + " above 63");
            if (cell.instrument > module.samples.size())
                refuse("instrument " + std::to_string(cell.instrument) + " does not exist");
            if (cell.effect > 0xF)
                refuse("effect above 0xF");
        }
    }
}

using Track = std::array<uint8_t, TRACK_BYTES>;

// Collects one channel's 64 cells, 3 bytes each: 6 bits of note, 6 of instrument, 4 of effect, 8
// of parameter. Note 24, instrument 18 and effect 12 give 24 * 4 + 1 = 97, then 2 * 16 + 12 = 44.
// The ranges enforced by check keep the fields from overlapping.
Track encode_track(const MtmPattern& pattern, int channels, int channel)
{
    Track track{};
    for (int row = 0; row < MTM_ROWS; ++row) {
        const MtmCell& cell = pattern.cells[row * channels + channel];
        track[row * 3 + 0] = static_cast<uint8_t>((cell.note << 2) | (cell.instrument >> 4));
        track[row * 3 + 1] = static_cast<uint8_t>(((cell.instrument & 0xF) << 4) | cell.effect);
        track[row * 3 + 2] = cell.param;
    }
    return track;
}

}  // namespace

std::vector<uint8_t> write_mtm(const MtmModule& module)
{
    check(module);

    // Tracks are stored once each; track number 0 stands for an empty track and is not stored.
    const Track empty{};
    std::vector<Track> tracks;
    std::map<Track, unsigned> track_numbers;
    // All 32 slots exist for each pattern; channels the module does not use keep track number 0.
    std::vector<std::array<uint16_t, MTM_MAX_CHANNELS>> sequences(module.patterns.size());
    for (size_t p = 0; p < module.patterns.size(); ++p) {
        sequences[p].fill(0);
        for (int c = 0; c < module.channels; ++c) {
            Track track = encode_track(module.patterns[p], module.channels, c);
            if (track == empty)
                continue;
            // A new track gets its position in the list plus one, leaving 0 for the empty track. A
            // repeated track finds its earlier number and is not added again.
            auto [it, added] = track_numbers.try_emplace(track, static_cast<unsigned>(tracks.size() + 1));
            if (added)
                tracks.push_back(track);
            sequences[p][c] = static_cast<uint16_t>(it->second);
        }
    }
    if (tracks.size() > 0xFFFF)
        refuse("more than 65535 different tracks");

    std::vector<uint8_t> out;
    out.reserve(HEADER_BYTES + tracks.size() * TRACK_BYTES + 1024);
    put_text(out, "MTM", 3);
    put_u8(out, 0x10);
    put_text(out, module.title, 20);
    put_u16(out, static_cast<unsigned>(tracks.size()));
    // Patterns and orders are stored as the last index, so 128 is written as 127.
    put_u8(out, static_cast<unsigned>(module.patterns.size() - 1));
    put_u8(out, static_cast<unsigned>(module.orders.size() - 1));
    put_u16(out, static_cast<unsigned>(module.comment.size()));
    put_u8(out, static_cast<unsigned>(module.samples.size()));
    put_u8(out, 0);
    put_u8(out, MTM_ROWS);
    put_u8(out, static_cast<unsigned>(module.channels));
    // All 32 pan bytes are written whatever the channel count, with values above 15 lowered to 15.
    for (uint8_t pan : module.pan)
        put_u8(out, std::min<unsigned>(pan, 15));

    for (const auto& sample : module.samples) {
        put_text(out, sample.name, 22);
        put_u32(out, static_cast<uint32_t>(sample.pcm.size()));
        put_u32(out, sample.loop_end ? sample.loop_start : 0);
        put_u32(out, sample.loop_end);
        // Keeps the low four bits of the two's complement value: -3 becomes 13.
        put_u8(out, static_cast<uint8_t>(sample.finetune) & 0x0F);
        put_u8(out, sample.volume);
        put_u8(out, 0);  // 8-bit
    }

    // The order table has a fixed length of 128 bytes, with zeros after the used part.
    for (int i = 0; i < MTM_MAX_ORDERS; ++i)
        put_u8(out, i < static_cast<int>(module.orders.size()) ? module.orders[i] : 0);
    // Tracks follow in numbering order, so track n is the nth one stored.
    for (const auto& track : tracks)
        out.insert(out.end(), track.begin(), track.end());
    for (const auto& sequence : sequences)
        for (uint16_t track : sequence)
            put_u16(out, track);
    out.insert(out.end(), module.comment.begin(), module.comment.end());
    // Sample data follows the order of the sample headers, which is how the two are matched.
    // Adding 128 maps -128 to 0, 0 to 128 and 127 to 255.
    for (const auto& sample : module.samples)
        for (int8_t value : sample.pcm)
            put_u8(out, static_cast<uint8_t>(value + 128));
    return out;
}
