/*
 * Turns an S3mModule into the bytes of an S3M file. write_s3m runs check, writes the header and
 * orders, and reserves pointer tables that are filled in as each sample header and pattern gets
 * its place. Sample data comes last, and its addresses are patched back into the sample headers.
 * Positions are kept as indices into the growing output vector, so they stay valid when it
 * reallocates.
 */
#include "tools/writers/s3m_writer.h"

#include <algorithm>
#include <stdexcept>

#include "tools/writers/le_bytes.h"

namespace {

// Writes exactly size bytes and keeps the last one zero, so a 28-byte field holds at most 27
// characters.
void put_text(std::vector<uint8_t>& out, const std::string& text, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        put_u8(out, i < text.size() && i + 1 < size ? static_cast<uint8_t>(text[i]) : 0);
}

// Overwrites two bytes already in the output, low byte first; both must exist.
void set_u16(std::vector<uint8_t>& out, size_t at, unsigned value)
{
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Parts of the file are addressed in 16-byte paragraphs.
size_t pad_to_paragraph(std::vector<uint8_t>& out)
{
    // Returns the paragraph number where the next byte will land: 100 bytes are padded to 112,
    // giving 7.
    while (out.size() % 16)
        out.push_back(0);
    return out.size() / 16;
}

void refuse(const std::string& why)
{
    throw std::invalid_argument("S3M: " + why);
}

// Length in sample values, not bytes, whichever of the two buffers is filled.
size_t frames(const S3mSample& sample)
{
    return sample.pcm16.empty() ? sample.pcm8.size() : sample.pcm16.size();
}

// Throws at the first broken limit. Later code relies on these tests to index cells and pan values
// and to fit counts into their fields.
void check(const S3mModule& module)
{
    if (module.channels < 1 || module.channels > S3M_MAX_CHANNELS)
        refuse("channel count " + std::to_string(module.channels) + " is outside 1..16");
    if (module.samples.size() > S3M_MAX_SAMPLES)
        refuse(std::to_string(module.samples.size()) + " samples, the format holds 99");
    if (module.patterns.empty() || module.patterns.size() > S3M_MAX_PATTERNS)
        refuse(std::to_string(module.patterns.size()) + " patterns, the format holds 1..100");
    if (module.orders.empty() || module.orders.size() > S3M_MAX_ORDERS)
        refuse(std::to_string(module.orders.size()) + " orders, the format holds 1..254");
    if (module.speed == 0 || module.tempo < 33 || module.global_volume > 64 || module.master_volume > 127)
        refuse("speed, tempo or volume out of range");
    for (uint8_t order : module.orders)
        if (order >= module.patterns.size())
            refuse("order names pattern " + std::to_string(order) + ", which does not exist");
    for (const auto& sample : module.samples) {
        if (!sample.pcm8.empty() && !sample.pcm16.empty())
            refuse("sample \"" + sample.name + "\" holds both 8- and 16-bit data");
        if (sample.volume > 64)
            refuse("sample \"" + sample.name + "\" has volume above 64");
        // Loop bounds count sample values too, and the end is exclusive. An empty sample cannot
        // loop.
        if (sample.loop && (sample.loop_start >= sample.loop_end || sample.loop_end > frames(sample)))
            refuse("sample \"" + sample.name + "\" has a loop outside its data");
        if (frames(sample) > 0xFFFFF)
            refuse("sample \"" + sample.name + "\" is longer than the format's 20-bit lengths");
    }
    for (const auto& pattern : module.patterns) {
        if (pattern.cells.size() != static_cast<size_t>(S3M_ROWS * module.channels))
            refuse("a pattern does not hold 64 rows of every channel");
        for (const auto& cell : pattern.cells) {
            // Values from S3M_NOTE_CUT upward pass as special notes. Otherwise the high nibble is
            // an octave below 10 and the low nibble a semitone below 12: 0x4B passes, 0x4C does
            // not.
            bool note_ok = cell.note >= S3M_NOTE_CUT || ((cell.note & 0x0F) < 12 && (cell.note >> 4) < 10);
            if (!note_ok)
                refuse("note byte " + std::to_string(cell.note) + " is not octave and semitone");
            if (cell.instrument > module.samples.size())
                refuse("instrument " + std::to_string(cell.instrument) + " does not exist");
            if (cell.volume != S3M_NO_VOLUME && cell.volume > 64)
                refuse("cell volume above 64");
            if (cell.command > 26)
                refuse("command beyond Z");
        }
    }
}

// Stores only cells that carry something, each behind a byte with the channel in the low bits and
// flags for the fields that follow. Channel 3 with a note and a volume gives 0x63, then note,
// instrument and volume. Each row ends with a zero, which cannot be mistaken for a cell because a
// stored cell has at least one flag set.
void pack_pattern(std::vector<uint8_t>& out, const S3mPattern& pattern, int channels)
{
    size_t start = out.size();
    put_u16(out, 0);  // packed length, filled in below
    for (int row = 0; row < S3M_ROWS; ++row) {
        for (int channel = 0; channel < channels; ++channel) {
            const S3mCell& cell = pattern.cells[row * channels + channel];
            // Note and instrument share one flag, so an instrument alone still writes the "no
            // note" value before it.
            bool has_note = cell.note != S3M_NO_NOTE || cell.instrument != 0;
            bool has_volume = cell.volume != S3M_NO_VOLUME;
            bool has_command = cell.command != 0;
            if (!has_note && !has_volume && !has_command)
                continue;
            put_u8(out, channel | (has_note ? 0x20 : 0) | (has_volume ? 0x40 : 0) | (has_command ? 0x80 : 0));
            if (has_note) {
                put_u8(out, cell.note);
                put_u8(out, cell.instrument);
            }
            if (has_volume)
                put_u8(out, cell.volume);
            if (has_command) {
                put_u8(out, cell.command);
                put_u8(out, cell.info);
            }
        }
        put_u8(out, 0);
    }
    // The length includes its own two bytes, so an empty pattern counts 2 + 64 = 66.
    set_u16(out, start, static_cast<unsigned>(out.size() - start));
}

}  // namespace

std::vector<uint8_t> write_s3m(const S3mModule& module)
{
    check(module);
    const size_t sample_count = module.samples.size();
    const size_t pattern_count = module.patterns.size();
    // The order list ends with a marker and keeps an even length.
    std::vector<uint8_t> orders = module.orders;
    // Three orders become 4 bytes with one marker; four become 6 with two. The count in the header
    // includes the markers.
    orders.push_back(0xFF);
    if (orders.size() % 2)
        orders.push_back(0xFF);

    std::vector<uint8_t> out;
    put_text(out, module.title, 28);
    put_u8(out, 0x1A);
    put_u8(out, 16);  // a module
    put_u16(out, 0);
    put_u16(out, static_cast<unsigned>(orders.size()));
    put_u16(out, static_cast<unsigned>(sample_count));
    put_u16(out, static_cast<unsigned>(pattern_count));
    put_u16(out, 0);       // flags
    put_u16(out, 0x1320);  // made by version 3.20
    put_u16(out, 2);       // samples are unsigned
    put_text(out, "SCRM", 5);
    // put_text always ends with a zero, so five bytes are written and the last is dropped to leave
    // the bare four-letter tag.
    out.pop_back();
    put_u8(out, module.global_volume);
    put_u8(out, module.speed);
    put_u8(out, module.tempo);
    // The top bit is the stereo flag; the volume is at most 127, so it cannot disturb it. Volumes
    // below 16 are raised to 16.
    put_u8(out, 0x80 | std::max<unsigned>(module.master_volume, 16));  // stereo
    put_u8(out, 0);
    put_u8(out, 252);  // the channel pan table follows
    for (int i = 0; i < 10; ++i)
        put_u8(out, 0);  // reserved, then no special data
    for (int c = 0; c < 32; ++c)
        put_u8(out, c < module.channels ? c : 255);  // sample channels L1..L8, R1..R8
    out.insert(out.end(), orders.begin(), orders.end());
    // Both pointer tables are reserved as zeros here, because the paragraphs they name are known
    // only once the parts are placed.
    const size_t sample_pointers = out.size();
    out.resize(out.size() + 2 * sample_count);
    const size_t pattern_pointers = out.size();
    out.resize(out.size() + 2 * pattern_count);
    // 0x20 marks a pan value as present, with the position in the low four bits. Unused channels
    // get 0, and the pan array is read only for used ones.
    for (int c = 0; c < 32; ++c)
        put_u8(out, c < module.channels ? 0x20 | std::min<unsigned>(module.pan[c], 15) : 0);

    std::vector<size_t> sample_headers;
    for (size_t i = 0; i < sample_count; ++i) {
        const S3mSample& sample = module.samples[i];
        // Padding runs while the arguments are evaluated, so the output size on the next line is
        // exactly where this header starts. Each header takes 80 bytes, or five paragraphs.
        set_u16(out, sample_pointers + 2 * i, static_cast<unsigned>(pad_to_paragraph(out)));
        sample_headers.push_back(out.size());
        put_u8(out, 1);
        put_text(out, "", 12);
        put_u8(out, 0);
        put_u16(out, 0);  // data paragraph, filled in below
        put_u32(out, static_cast<uint32_t>(frames(sample)));
        put_u32(out, sample.loop ? sample.loop_start : 0);
        put_u32(out, sample.loop ? sample.loop_end : 0);
        put_u8(out, sample.volume);
        put_u8(out, 0);
        put_u8(out, 0);  // not packed
        // Bit 0 marks a loop and bit 2 marks 16-bit data.
        put_u8(out, (sample.loop ? 1 : 0) | (sample.pcm16.empty() ? 0 : 4));
        put_u32(out, sample.c2spd);
        for (int k = 0; k < 12; ++k)
            put_u8(out, 0);
        put_text(out, sample.name, 28);
        put_text(out, "SCRS", 5);
        out.pop_back();
    }
    // Patterns go before the sample data, which keeps their 16-bit paragraph pointers within reach
    // however large the samples are.
    for (size_t i = 0; i < pattern_count; ++i) {
        set_u16(out, pattern_pointers + 2 * i, static_cast<unsigned>(pad_to_paragraph(out)));
        pack_pattern(out, module.patterns[i], module.channels);
    }
    for (size_t i = 0; i < sample_count; ++i) {
        const S3mSample& sample = module.samples[i];
        size_t paragraph = pad_to_paragraph(out);
        if (paragraph > 0xFFFFFF)
            refuse("the file grows beyond the format's 24-bit sample addresses");
        // The paragraph is split as the format wants it: the high byte at offset 13 of the sample
        // header, then the low 16 bits at offset 14. Paragraph 0x12345 is stored as 01, 45, 23.
        out[sample_headers[i] + 13] = static_cast<uint8_t>(paragraph >> 16);
        set_u16(out, sample_headers[i] + 14, static_cast<unsigned>(paragraph & 0xFFFF));
        // At most one of these loops writes anything, since check refuses a sample with both
        // buffers filled. The offsets make the data unsigned, as the header declares: silence
        // becomes 128 or 32768.
        for (int8_t value : sample.pcm8)
            put_u8(out, static_cast<uint8_t>(value + 128));
        for (int16_t value : sample.pcm16)
            put_u16(out, static_cast<uint16_t>(value + 32768));
    }
    pad_to_paragraph(out);
    return out;
}
