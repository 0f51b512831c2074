/*
 * Holds a song as one flat grid of cells and turns it into an MTM or an S3M module. A cell names
 * its instrument by the number add() returned, so that instrument must be in the song when it is
 * exported. Each exporter copies the header values and samples, then hands its own cell translator
 * to a shared loop that cuts the grid into patterns and stores repeated ones once. A key outside
 * the target format's range throws during export. Writing the finished bytes to disk is a separate
 * step.
 */
#include "tools/forge/music/song.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace forge {
namespace {

// Octaves the sample's rate lies above 8363 Hz: an MTM plays every sample at 8363 Hz on its middle C.
int octaves_above_base(int rate)
{
    // 8363 gives 0, 16726 gives 1 and 33452 gives 2. The loop stops at the first step that reaches
    // the rate, so a rate in between, or one below 8363, fails the test after it.
    int octaves = 0;
    while ((8363 << octaves) < rate)
        ++octaves;
    if ((8363 << octaves) != rate)
        throw std::invalid_argument("sample rate " + std::to_string(rate) + " is not 8363 × 2^n");
    return octaves;
}

int8_t to_8bit(float v)
{
    // Halves round away from zero, so 0.5 gives 63.5 and then 64. The clamp comes before the cast,
    // so 1.2 becomes 127 instead of wrapping, and -128 is never produced.
    return static_cast<int8_t>(std::clamp(std::lround(v * 127.0f), -127L, 127L));
}

int16_t to_16bit(float v)
{
    return static_cast<int16_t>(std::clamp(std::lround(v * 32767.0f), -32767L, 32767L));
}

// Merges identical patterns: returns the patterns and one pattern number per order.
template <typename Pattern>
void add_order(std::vector<Pattern>& patterns, std::vector<uint8_t>& orders, Pattern pattern)
{
    for (size_t i = 0; i < patterns.size(); ++i)
        if (patterns[i].cells == pattern.cells) {
            orders.push_back(static_cast<uint8_t>(i));
            return;
        }
    // The number is read before push_back, when the size equals the index the new pattern will
    // get. Orders with contents A, B, A thus become the numbers 0, 1, 0 with two patterns stored.
    orders.push_back(static_cast<uint8_t>(std::min<size_t>(patterns.size(), 255)));
    patterns.push_back(std::move(pattern));
}

// The song's orders as the module's patterns, each cell spelt by `spell` in the module's format.
template <typename Module, typename Spell>
void add_orders(Module& module, const Song& song, Spell spell)
{
    for (int order = 0; order < song.orders; ++order) {
        typename decltype(module.patterns)::value_type pattern;
        // Cells are taken row by row and, within a row, channel by channel, the same layout
        // Song::at() uses. With 64 rows and 8 channels, order 2, row 3, channel 1 is cell (2 × 64
        // + 3) × 8 + 1 = 1049.
        for (int row = 0; row < ROWS_PER_ORDER; ++row)
            for (int c = 0; c < song.channels; ++c)
                pattern.cells.push_back(spell(song.cells[(static_cast<size_t>(order) * ROWS_PER_ORDER + row) * song.channels + c], song));
        add_order(module.patterns, module.orders, std::move(pattern));
    }
}

MtmCell mtm_cell(const Cell& cell, const Song& song)
{
    MtmCell out;
    out.instrument = static_cast<uint8_t>(cell.instrument);
    if (cell.key >= 0) {
        // Instrument numbers start at 1. A note with number 0 would ask for index -1, which at()
        // refuses by throwing.
        const Instrument& inst = song.instruments.at(cell.instrument - 1);
        // Key 60 + 12 × octaves sounds the sample at its own rate; MTM note 24 is the 8363 Hz note.
        int note = cell.key - inst.root + 60 - 36 + 12 * octaves_above_base(inst.rate);
        // For a sample at 8363 Hz the sum is key - root + 24, so the lowest key accepted is 23
        // semitones below the root.
        if (note < 1 || note > MTM_MAX_NOTE)
            throw std::invalid_argument("MTM: key " + std::to_string(cell.key) + " of \"" + inst.name + "\" is out of range");
        out.note = static_cast<uint8_t>(note);
    }
    // A key off is expressed as volume 0 here, which replaces any volume the cell carries.
    int volume = cell.volume;
    if (cell.key == KEY_OFF)
        volume = 0;
    switch (cell.fx) {
    case Fx::none:
        break;
    case Fx::arpeggio:
        out.effect = 0x0, out.param = static_cast<uint8_t>(cell.param);
        break;
    case Fx::volume_slide:
        // A slide up goes in the high four bits and a slide down in the low four: 3 becomes 0x30
        // and -2 becomes 0x02. The amount must stay within 15 either way to fit.
        out.effect = 0xA, out.param = static_cast<uint8_t>(cell.param > 0 ? (cell.param << 4) : -cell.param);
        break;
    case Fx::vibrato:
        out.effect = 0x4, out.param = static_cast<uint8_t>(cell.param);
        break;
    case Fx::note_cut:
        out.effect = 0xE, out.param = static_cast<uint8_t>(0xC0 | cell.param);
        break;
    case Fx::note_delay:
        out.effect = 0xE, out.param = static_cast<uint8_t>(0xD0 | cell.param);
        break;
    case Fx::tone_porta:
        out.effect = 0x3, out.param = static_cast<uint8_t>(cell.param);
        break;
    case Fx::offset:
        out.effect = 0x9, out.param = static_cast<uint8_t>(cell.param);
        break;
    }
    // One effect per cell: a volume goes in only where no other effect is needed.
    if (volume >= 0 && out.effect == 0 && out.param == 0)
        out.effect = 0xC, out.param = static_cast<uint8_t>(volume);
    return out;
}

S3mCell s3m_cell(const Cell& cell, const Song& song)
{
    S3mCell out;
    out.instrument = static_cast<uint8_t>(cell.instrument);
    if (cell.key >= 0) {
        const Instrument& inst = song.instruments.at(cell.instrument - 1);
        int key = cell.key - inst.root + 60;  // 60 (C-4 here) plays at the sample's own rate
        if (key < 12 || key >= 12 * 10)
            throw std::invalid_argument("S3M: key " + std::to_string(cell.key) + " of \"" + inst.name + "\" is out of range");
        // The octave goes in the high four bits and the semitone in the low four. Key 60 gives
        // 0x40, key 61 gives 0x41 and the highest key, 119, gives 0x8B.
        out.note = static_cast<uint8_t>(((key / 12 - 1) << 4) | (key % 12));
    } else if (cell.key == KEY_OFF) {
        out.note = S3M_NOTE_CUT;
    }
    // S3M cells have a volume field of their own, so volume and effect can share a cell, unlike in
    // mtm_cell(). A negative volume leaves the field at its default.
    if (cell.volume >= 0)
        out.volume = static_cast<uint8_t>(cell.volume);
    auto letter = [](char c) { return static_cast<uint8_t>(c - 'A' + 1); };
    switch (cell.fx) {
    case Fx::none:
        break;
    case Fx::arpeggio:
        out.command = letter('J'), out.info = static_cast<uint8_t>(cell.param);
        break;
    case Fx::volume_slide:
        out.command = letter('D'), out.info = static_cast<uint8_t>(cell.param > 0 ? (cell.param << 4) : -cell.param);
        break;
    case Fx::vibrato:
        out.command = letter('H'), out.info = static_cast<uint8_t>(cell.param);
        break;
    case Fx::note_cut:
        out.command = letter('S'), out.info = static_cast<uint8_t>(0xC0 | cell.param);
        break;
    case Fx::note_delay:
        out.command = letter('S'), out.info = static_cast<uint8_t>(0xD0 | cell.param);
        break;
    case Fx::tone_porta:
        out.command = letter('G'), out.info = static_cast<uint8_t>(cell.param);
        break;
    case Fx::offset:
        out.command = letter('O'), out.info = static_cast<uint8_t>(cell.param);
        break;
    }
    return out;
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// channels reads pan_ before it is moved from, and cells reads the finished pan, so the
// declarations must keep channels before pan and pan before cells.
Song::Song(std::string title_, int orders_, std::vector<int> pan_)
    : title(std::move(title_)), channels(static_cast<int>(pan_.size())), pan(std::move(pan_)), orders(orders_),
      cells(static_cast<size_t>(orders_) * ROWS_PER_ORDER * pan.size())
{
}

int Song::add(Instrument instrument)
{
    // The size after the push is the new instrument's number, so the first one is 1.
    instruments.push_back(std::move(instrument));
    return static_cast<int>(instruments.size());
}

Cell& Song::at(int position, int channel)
{
    // The channel is checked by itself because one that is too large could still give a valid flat
    // index, in a later row.
    if (position < 0 || position >= rows() || channel < 0 || channel >= channels)
        throw std::out_of_range("song position " + std::to_string(position) + " channel " + std::to_string(channel));
    return cells[static_cast<size_t>(position) * channels + channel];
}

MtmModule to_mtm(const Song& song)
{
    MtmModule module;
    module.title = song.title;
    module.channels = song.channels;
    for (int c = 0; c < song.channels; ++c)
        module.pan[c] = static_cast<uint8_t>(song.pan[c]);
    for (const auto& inst : song.instruments) {
        MtmSample sample;
        sample.name = inst.name;
        for (float v : inst.pcm)
            sample.pcm.push_back(to_8bit(v));
        // A negative loop_start marks a sample without a loop, while 0 is a loop from the very
        // beginning.
        if (inst.loop_start >= 0) {
            sample.loop_start = static_cast<uint32_t>(inst.loop_start);
            sample.loop_end = static_cast<uint32_t>(inst.loop_end);
        }
        // Finetune in eighths of a semitone corrects the sample's own small detuning.
        long eighths = std::lround(-96.0 * std::log2(inst.detune));
        // An octave is 96 eighths of a semitone, so a detune of 1.01 gives about -1.4 and is
        // stored as -1. The limits -8 and 7 are the range of a signed four-bit number.
        sample.finetune = static_cast<int8_t>(std::clamp(eighths, -8L, 7L));
        sample.volume = static_cast<uint8_t>(inst.volume);
        module.samples.push_back(std::move(sample));
    }
    add_orders(module, song, mtm_cell);
    return module;
}

S3mModule to_s3m(const Song& song)
{
    S3mModule module;
    module.title = song.title;
    module.channels = song.channels;
    module.speed = static_cast<uint8_t>(song.speed);
    module.tempo = static_cast<uint8_t>(song.tempo);
    module.global_volume = static_cast<uint8_t>(song.global_volume);
    module.master_volume = static_cast<uint8_t>(song.master_volume);
    for (int c = 0; c < song.channels; ++c)
        module.pan[c] = static_cast<uint8_t>(song.pan[c]);
    for (const auto& inst : song.instruments) {
        S3mSample sample;
        sample.name = inst.name;
        for (float v : inst.pcm)
            sample.pcm16.push_back(to_16bit(v));
        if (inst.loop_start >= 0) {
            sample.loop = true;
            sample.loop_start = static_cast<uint32_t>(inst.loop_start);
            sample.loop_end = static_cast<uint32_t>(inst.loop_end);
        }
        // The rate corrects the sample's own small detuning exactly.
        sample.c2spd = static_cast<uint32_t>(std::lround(inst.rate / inst.detune));
        sample.volume = static_cast<uint8_t>(inst.volume);
        module.samples.push_back(std::move(sample));
    }
    add_orders(module, song, s3m_cell);
    return module;
}

void save_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    // An empty vector passes this test, since 0 bytes written equals 0 asked for, and leaves an
    // empty file.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands on the left of && so that it runs even after a failed write. Its result counts
    // too, because buffered data may only reach the disk, or fail to, at that moment.
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace forge
