// Writing music onto a song's canvas: chords and progressions, drum lines, bass lines, pads, arpeggios
// and melodies written as short texts. Positions are song positions (order × 64 + row).
#pragma once

#include "tools/forge/music/song.h"

#include <string>
#include <vector>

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
bool is_minor(const Chord& chord);

// Steps of a drum line, one character a row, repeated over [from, to): '.' nothing; 'X' accent (64),
// 'x' normal (46), 'o' soft (30), 'g' ghost (18).
void drum_line(Song& song, int channel, int instrument, int from, int to, const std::string& steps, int key = 60);

// One hit.
void hit(Song& song, int position, int channel, int instrument, int key, int volume);

// A bass line over the harmony: one character a row, repeated: 'R' root, 'O' root an octave up,
// '5' fifth, '3' third, '7' seventh (or octave), 'b' the root a semitone below the next chord's, '-' stop,
// '.' nothing. Roots sit in [low, low + 11].
void bass_line(Song& song, int channel, int instrument, int from, int to, const Harmony& harmony,
               const std::string& steps, int low, int volume);

// Sustained chords on `channels.size()` channels, voice-led between the chords, sounding in [low, high].
void pad(Song& song, const std::vector<int>& channels, int instrument, int from, int to, const Harmony& harmony,
         int low, int high, int volume);

// An arpeggio of the chord tones: `order` lists tone indices (0 = lowest tone above `low`), one every
// `step` rows, optionally echoed on a second channel `echo_delay` rows later, softer.
void arpeggio(Song& song, int channel, int instrument, int from, int to, const Harmony& harmony,
              const std::vector<int>& order, int step, int low, int volume, int echo_channel = -1,
              int echo_delay = 3);

// Tracker-style chord: one note on each chord change, the player cycling root, third and fifth each tick.
void chip_chords(Song& song, int channel, int instrument, int from, int to, const Harmony& harmony, int low,
                 int volume);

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
// "~NOTE:rows" a slide from the previous note. Returns the position after the last token.
int melody(Song& song, int channel, int instrument, int start, const std::string& text, const MelodyStyle& style);

// Volume slide on a channel from `from` to `to` (per tick: positive up, negative down).
void slide(Song& song, int channel, int from, int to, int per_tick);
