// A song as the composer writes it: one long canvas of rows (song position = order × 64 + row) and
// channels, with the instruments; turned into an MTM or S3M module at the end.
#pragma once

#include "tools/forge/music/synth.h"
#include "parts/cues.h"
#include "tools/writers/mtm_writer.h"
#include "tools/writers/s3m_writer.h"

#include <string>
#include <vector>

namespace forge {

constexpr int NO_KEY = -1;
constexpr int KEY_OFF = -2;  // stops the sound of the channel
constexpr int NO_VOLUME = -1;

// Effects the composer uses; each writer spells them in its own format.
enum class Fx { none, arpeggio, volume_slide, vibrato, note_cut, note_delay, tone_porta, offset };

struct Cell {
    int key = NO_KEY;       // MIDI numbering, 60 plays a sample at its rate when its root is 60
    int instrument = 0;     // 1-based
    int volume = NO_VOLUME; // 0..64
    Fx fx = Fx::none;
    int param = 0;          // arpeggio: semitones x*16+y; volume_slide: +up/-down per tick; vibrato:
                            // speed*16+depth; note_cut/note_delay: tick; tone_porta: speed; offset: ×256
};

struct Song {
    std::string title;
    int channels = 0;
    std::vector<int> pan;   // 0..15 per channel
    int speed = 6;
    int tempo = 125;
    int global_volume = 64;
    int master_volume = 48;
    std::vector<Instrument> instruments;
    int orders = 0;
    std::vector<Cell> cells;  // orders × 64 rows × channels

    Song(std::string title, int orders, std::vector<int> pan);
    int rows() const { return orders * ROWS_PER_ORDER; }
    // Adds an instrument; returns its 1-based number.
    int add(Instrument instrument);
    Cell& at(int position, int channel);
};

// Conversions; both merge identical patterns and throw std::invalid_argument on what the format cannot
// hold (a key out of the format's range, too many patterns...).
MtmModule to_mtm(const Song& song);
S3mModule to_s3m(const Song& song);

// Writes bytes to a file; throws std::runtime_error on failure.
void save_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace forge
