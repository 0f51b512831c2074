// Writing music onto a song's canvas: chords and progressions, drum lines, bass lines, pads, arpeggios
// and melodies written as short texts. Positions are song positions (order × 64 + row).
#pragma once

#include "tools/forge/music/song.h"

#include <string>
#include <vector>

namespace forge {

// "C4" = 60, "A4" = 69, "Bb3", "F#5".
int key(const std::string& name);

struct Chord {
    int root = 0;               // pitch class 0..11 (C = 0)
    std::vector<int> intervals; // semitones above the root
};

// "Dm", "Bb", "C7", "Am7", "Fmaj7", "Gsus4", "Em9", "Dadd9", "Bdim", "E5"; a bass note after a slash
// ("C/E") is kept as the chord's lowest tone.
Chord chord(const std::string& symbol);

// Chords over time: each takes `rows` rows from `start` on.
struct Harmony {
    std::vector<std::pair<int, Chord>> spans;  // start position, chord
    // Adds the chords of `symbols` (space separated), each `rows` long, from `start`; returns the end.
    int add(int start, int rows, const std::string& symbols);
    // Drops the chords that start at or after `position` (a section cut short).
    void cut(int position);
    const Chord& at(int position) const;
};

// Empties every channel over [from, to).
void clear_rows(Song& song, int from, int to);

// The key of the chord's root in [low, low + 11].
int chord_root(const Chord& chord, int low);
bool has_interval(const Chord& chord, int semitones);
bool is_minor(const Chord& chord);

// The composing calls below each take a record of named fields, so that a call reads as what each number
// is. A voice's rows are [from, to) in song positions.

// One note.
struct Hit {
    int position = 0;
    int channel = 0;
    int instrument = 0;
    int key = 60;  // 60 plays a drum at its own pitch
    int volume = 64;
};
void hit(Song& song, const Hit& note);

// Steps of a drum line, one character a row, repeated over [from, to): '.' nothing; 'X' accent (64),
// 'x' normal (46), 'o' soft (30), 'g' ghost (18).
struct DrumLine {
    int channel = 0;
    int instrument = 0;
    int from = 0;
    int to = 0;
    std::string steps;
    int key = 60;
};
void drum_line(Song& song, const DrumLine& line);

// A bass line over the harmony: one character a row, repeated: 'R' root, 'O' root an octave up,
// '5' fifth, '3' third, '7' seventh (or octave), 'b' the root a semitone below the next chord's, '-' stop,
// '.' nothing. Roots sit in [low, low + 11]; octaves and fifths are played at three quarters of `volume`.
struct BassLine {
    int channel = 0;
    int instrument = 0;
    int from = 0;
    int to = 0;
    std::string steps;
    int low = 0;
    int volume = 48;
};
void bass_line(Song& song, const Harmony& harmony, const BassLine& line);

// Sustained chords, one voice on each channel, voice-led between the chords, sounding in [low, high]; the
// voices stop at `to`.
struct Pad {
    std::vector<int> channels;
    int instrument = 0;
    int from = 0;
    int to = 0;
    int low = 0;
    int high = 0;
    int volume = 32;
};
void pad(Song& song, const Harmony& harmony, const Pad& chords);

// An arpeggio of the chord tones: `tones` lists tone indices (0 = the lowest chord tone at or above `low`)
// in turn, one note every `every` rows, optionally echoed at half the volume on `echo_channel`,
// `echo_delay` rows later.
struct Arpeggio {
    int channel = 0;
    int instrument = 0;
    int from = 0;
    int to = 0;
    std::vector<int> tones;
    int every = 2;
    int low = 0;
    int volume = 24;
    int echo_channel = -1;  // -1: no echo
    int echo_delay = 3;
};
void arpeggio(Song& song, const Harmony& harmony, const Arpeggio& notes);

// Tracker-style chords: one note on each chord change, its root in [low, low + 11], the player cycling
// root, third and fifth each tick; the channel stops at `to`.
struct ChipChords {
    int channel = 0;
    int instrument = 0;
    int from = 0;
    int to = 0;
    int low = 0;
    int volume = 24;
};
void chip_chords(Song& song, const Harmony& harmony, const ChipChords& chords);

struct MelodyStyle {
    int volume = 48;
    int vibrato_after = 6;     // rows into a long note before the vibrato starts (0: never)
    int vibrato = 0x34;        // speed × 16 + depth
    int echo_channel = -1;     // a softer copy, `echo_delay` rows later
    int echo_delay = 3;
    int echo_volume = 20;
    int transpose = 0;
};

// A melody as text: tokens "NOTE:rows" (the length carries on when left out), "r:rows" a rest,
// "~NOTE:rows" a slide from the previous note.
struct Melody {
    int channel = 0;
    int instrument = 0;
    int start = 0;
    std::string text;
    MelodyStyle style;
};
// Returns the position after the last token.
int melody(Song& song, const Melody& tune);

// Volume slide on a channel over [from, to) (per tick: positive up, negative down), on the rows that have
// no other effect.
struct Slide {
    int channel = 0;
    int from = 0;
    int to = 0;
    int per_tick = 0;
};
void slide(Song& song, const Slide& volume);

}  // namespace forge
