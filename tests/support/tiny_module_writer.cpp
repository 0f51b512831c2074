/*
 * Turns a TinySong into the bytes of a complete S3M or MTM module in memory, and provides a
 * temporary folder to save such bytes in. Both writers build on the little-endian buffer Bytes and
 * share one square wave as their sample. The S3M writer learns its offsets only while writing, so
 * it leaves zeros and patches them later. The MTM writer packs its tracks before the header, which
 * has to state their number. Field order and widths are the file format itself, so a line moved or
 * resized shifts everything after it.
 */
#include "tests/support/tiny_module_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

constexpr int ROWS = 64;

// 64 bytes of unsigned 8-bit square wave, looped whole.
std::vector<uint8_t> square_wave()
{
    // The two halves lie 0x40 above and below 0x80, the silent level of unsigned 8-bit samples, so
    // the wave has no offset to one side.
    std::vector<uint8_t> wave(64, 0xC0);
    std::fill(wave.begin() + 32, wave.end(), uint8_t{0x40});
    return wave;
}

// A growing byte buffer that writes numbers low byte first, as both formats store them. Values are
// cut to the field's width without a check, so callers must pass numbers that fit.
struct Bytes {
    std::vector<uint8_t> data;

    void u8(int value) { data.push_back(static_cast<uint8_t>(value)); }
    void u16(int value)
    {
        u8(value & 0xFF);
        u8((value >> 8) & 0xFF);
    }
    void u32(uint32_t value)
    {
        u16(static_cast<int>(value & 0xFFFF));
        u16(static_cast<int>(value >> 16));
    }
    // Writes exactly `length` bytes: a longer string is cut and a shorter one is filled up with
    // zeros, so text("", 12) leaves twelve zero bytes. No terminator is added when the string
    // fills the field.
    void text(const std::string& s, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            u8(i < s.size() ? s[i] : 0);
    }
    void append(const std::vector<uint8_t>& bytes) { data.insert(data.end(), bytes.begin(), bytes.end()); }
    // S3M pointers count units of 16 bytes, so whatever they point to has to start on such a
    // boundary.
    void align16()
    {
        while (data.size() % 16 != 0)
            u8(0);
    }
    size_t size() const { return data.size(); }
    // Overwrites two bytes written earlier and leaves the size alone. Both must already exist,
    // since `at` is not checked.
    void put_u16(size_t at, int value)
    {
        data[at] = static_cast<uint8_t>(value & 0xFF);
        data[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
};

// Puts the tens in the high four bits and the units in the low four: row 12 becomes 0x12, which is
// 18. This holds for 0 to 99, enough for 64 rows.
int decimal_digits(int value) { return ((value / 10) << 4) | (value % 10); }

// S3M: A speed, T tempo, C pattern break (decimal digits), B order jump.
std::pair<int, int> s3m_effect(const TinyCell& cell)
{
    // S3M numbers its effects by letter, A being 1, so T is 20. Command 0 means no effect, and
    // s3m_pattern then leaves out both effect bytes.
    switch (cell.effect) {
    case TinyEffect::speed: return {1, cell.param};
    case TinyEffect::tempo: return {20, cell.param};
    case TinyEffect::pattern_break: return {3, decimal_digits(cell.param)};
    case TinyEffect::order_jump: return {2, cell.param};
    case TinyEffect::none: break;
    }
    return {0, 0};
}

// MOD-style effects of MTM: F speed (below 32) or tempo, D pattern break, B order jump.
std::pair<int, int> mtm_effect(const TinyCell& cell)
{
    // Speed and tempo share one command and the player tells them apart by the parameter alone, so
    // a tempo cell needs a value of 32 or more to act as one.
    switch (cell.effect) {
    case TinyEffect::speed:
    case TinyEffect::tempo: return {0xF, cell.param};
    case TinyEffect::pattern_break: return {0xD, decimal_digits(cell.param)};
    case TinyEffect::order_jump: return {0xB, cell.param};
    case TinyEffect::none: break;
    }
    return {0, 0};
}

std::vector<uint8_t> s3m_pattern(const std::vector<TinyCell>& cells)
{
    Bytes out;
    out.u16(0);  // packed length, filled in below
    for (int row = 0; row < ROWS; ++row) {
        // The packed format has no row numbers: rows follow one another, each closed by a zero
        // byte. Cells may come in any order, so those of the current row are picked out first. A
        // cell outside rows 0 to 63 is never written.
        std::vector<TinyCell> in_row;
        std::copy_if(cells.begin(), cells.end(), std::back_inserter(in_row),
                     [row](const TinyCell& c) { return c.row == row; });
        std::sort(in_row.begin(), in_row.end(),
                  [](const TinyCell& a, const TinyCell& b) { return a.channel < b.channel; });
        for (const TinyCell& cell : in_row) {
            auto [command, info] = s3m_effect(cell);
            bool has_note = cell.note != 0 || cell.instrument != 0;
            // The low five bits hold the channel, 32 announces a note and an instrument byte, and
            // 128 announces an effect and its parameter. Channel 2 with both gives 2 + 32 + 128 =
            // 162, followed by four bytes.
            out.u8(cell.channel | (has_note ? 32 : 0) | (command != 0 ? 128 : 0));
            if (has_note) {
                // The octave goes in the high four bits and the semitone in the low four: note 49
                // gives 48 / 12 = 4 and 48 % 12 = 0, so 0x40. 255 means no note, for a cell that
                // has only an instrument.
                int note = cell.note == 0 ? 255 : (((cell.note - 1) / 12) << 4) | ((cell.note - 1) % 12);
                out.u8(note);
                out.u8(cell.instrument);
            }
            if (command != 0) {
                out.u8(command);
                out.u8(info);
            }
        }
        out.u8(0);
    }
    // The length counts its own two bytes as well, because size() covers the whole buffer.
    out.put_u16(0, static_cast<int>(out.size()));
    return out.data;
}

}  // namespace

TinySong tiny_song(int order_count)
{
    TinySong song;
    for (int i = 0; i < order_count; ++i)
        song.orders.push_back(static_cast<uint8_t>(i % 2));
    // Pattern 0 plays note 49 and pattern 1 note 56, seven semitones higher, so the two can be
    // told apart by ear or by pitch. Both exist even when the order list uses just one.
    for (int pattern = 0; pattern < 2; ++pattern)
        song.patterns.push_back({TinyCell{0, 0, 49 + pattern * 7, 1}});
    return song;
}

std::vector<uint8_t> write_tiny_s3m(const TinySong& song)
{
    const std::vector<uint8_t> wave = square_wave();
    int order_count = static_cast<int>(song.orders.size()) + 1;  // with the end marker
    // The order count is kept even: 4 orders plus the marker make 5, rounded up to 6. The loop
    // that writes the list fills both extra places with 255.
    order_count += order_count % 2;
    int pattern_count = static_cast<int>(song.patterns.size());

    Bytes out;
    out.text("tiny", 28);
    out.u8(0x1A);
    out.u8(16);  // module type: S3M
    out.u16(0);
    out.u16(order_count);
    out.u16(1);  // instruments
    out.u16(pattern_count);
    out.u16(0);       // flags
    out.u16(0x1320);  // made by version
    out.u16(2);       // unsigned samples
    out.text("SCRM", 4);
    out.u8(64);  // global volume
    out.u8(song.speed);
    out.u8(song.tempo);
    out.u8(0xB0);  // stereo, master volume 48
    out.u8(0);
    out.u8(0);  // no panning table
    out.text("", 10);
    for (int channel = 0; channel < 32; ++channel)
        out.u8(channel < song.channels ? (channel % 2 == 0 ? channel / 2 : 8 + channel / 2) : 255);
    for (int i = 0; i < order_count; ++i)
        out.u8(i < static_cast<int>(song.orders.size()) ? song.orders[i] : 255);
    // The positions of the pointer fields are kept as offsets rather than addresses, since the
    // buffer may move as it grows.
    size_t instrument_pointer = out.size();
    out.u16(0);
    size_t pattern_pointers = out.size();
    for (int i = 0; i < pattern_count; ++i)
        out.u16(0);
    out.align16();

    out.put_u16(instrument_pointer, static_cast<int>(out.size() / 16));
    // The sample pointer at the end is placed relative to this offset, so the fields below must
    // keep their sizes.
    size_t instrument = out.size();
    out.u8(1);  // sampled instrument
    out.text("", 12);
    out.u8(0);
    out.u16(0);  // sample data pointer, filled in below
    out.u32(static_cast<uint32_t>(wave.size()));
    out.u32(0);
    out.u32(static_cast<uint32_t>(wave.size()));
    out.u8(64);  // volume
    out.u8(0);
    out.u8(0);  // not packed
    out.u8(1);  // looped
    out.u32(8363);
    out.text("", 12);
    out.text("square", 28);
    out.text("SCRS", 4);
    out.align16();

    for (int i = 0; i < pattern_count; ++i) {
        out.put_u16(pattern_pointers + 2 * i, static_cast<int>(out.size() / 16));
        out.append(s3m_pattern(song.patterns[i]));
        out.align16();
    }
    // 0x0E is the type byte, the 12 name bytes and one zero byte: 1 + 12 + 1 = 14. That zero byte
    // is the pointer's high part, so the sample must start within 65535 units of 16 bytes.
    out.put_u16(instrument + 0x0E, static_cast<int>(out.size() / 16));
    out.append(wave);
    return out.data;
}

std::vector<uint8_t> write_tiny_mtm(const TinySong& song)
{
    const std::vector<uint8_t> wave = square_wave();
    // One track per pattern and channel that holds anything; track 0 is the empty track.
    std::vector<std::array<uint8_t, ROWS * 3>> tracks;
    std::vector<std::array<int, 32>> sequence;
    for (const std::vector<TinyCell>& cells : song.patterns) {
        std::array<int, 32> row_of_tracks{};
        for (int channel = 0; channel < song.channels; ++channel) {
            std::array<uint8_t, ROWS * 3> track{};
            bool used = false;
            for (const TinyCell& cell : cells) {
                if (cell.channel != channel)
                    continue;
                auto [command, param] = mtm_effect(cell);
                // MTM notes start two octaves higher than TinyCell's, so 49 becomes 25. Notes 1 to
                // 24 are held at 1, because 0 would mean no note. The field has six bits, so 87 is
                // the highest cell note that fits.
                int note = cell.note == 0 ? 0 : std::max(1, cell.note - 24);
                uint8_t* at = &track[cell.row * 3];
                // Three bytes hold six bits of note, six of instrument, four of command and eight
                // of parameter. Note 25 with instrument 1 and no effect gives 0x64, 0x10, 0x00. A
                // later cell on the same row and channel replaces an earlier one.
                at[0] = static_cast<uint8_t>((note << 2) | (cell.instrument >> 4));
                at[1] = static_cast<uint8_t>(((cell.instrument & 0xF) << 4) | command);
                at[2] = static_cast<uint8_t>(param);
                used = true;
            }
            if (used) {
                tracks.push_back(track);
                // Taken after the push, so the first stored track is number 1. Number 0 stays free
                // for the empty track, which is not stored in the file.
                row_of_tracks[channel] = static_cast<int>(tracks.size());
            }
        }
        sequence.push_back(row_of_tracks);
    }

    Bytes out;
    out.text("MTM", 3);
    out.u8(0x10);
    out.text("tiny", 20);
    out.u16(static_cast<int>(tracks.size()));
    // MTM stores the last pattern and the last order position rather than counts, so two patterns
    // are written as 1. The song needs at least one of each.
    out.u8(static_cast<int>(song.patterns.size()) - 1);
    out.u8(static_cast<int>(song.orders.size()) - 1);
    out.u16(0);  // comment length
    out.u8(1);   // samples
    out.u8(0);
    out.u8(ROWS);
    out.u8(song.channels);
    for (int channel = 0; channel < 32; ++channel)
        out.u8(channel % 2 == 0 ? 3 : 12);
    out.text("square", 22);
    out.u32(static_cast<uint32_t>(wave.size()));
    out.u32(0);
    out.u32(static_cast<uint32_t>(wave.size()));
    out.u8(0);   // finetune
    out.u8(64);  // volume
    out.u8(0);   // 8-bit
    // The order table has a fixed 128 bytes, whatever the song's length, and orders beyond that
    // are not written.
    for (int i = 0; i < 128; ++i)
        out.u8(i < static_cast<int>(song.orders.size()) ? song.orders[i] : 0);
    for (const auto& track : tracks)
        out.data.insert(out.data.end(), track.begin(), track.end());
    for (const auto& row_of_tracks : sequence)
        for (int track : row_of_tracks)
            out.u16(track);
    out.append(wave);
    return out.data;
}

TinyTempDir::TinyTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestle-music-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name only
    // after this call succeeds.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    root_ = pattern;
}

TinyTempDir::~TinyTempDir()
{
    // The overload with an error code does not throw for file system errors, which matters in a
    // destructor that may run while a failed test unwinds.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string TinyTempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    std::string file = path(name);
    // An existing file of that name is emptied first. The stream closes when the function returns,
    // so the caller gets the path after the bytes have been handed to the system.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::string TinyTempDir::path(const std::string& name) const
{
    return (std::filesystem::path(root_) / name).string();
}
