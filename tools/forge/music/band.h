// The band every module of the show is written for: channel roles, the instrument set and the grooves.
#pragma once

#include "tools/forge/music/compose.h"
#include "parts/cues.h"

#include <filesystem>
#include <vector>

namespace forge {

// The song position of a row of an order.
inline int at(int order, int row)
{
    return song_position(order, row);
}

// Channel roles.
enum Channel : int {
    KICK = 0,
    SNARE = 1,
    HATS = 2,
    PERC = 3,   // toms, open hats, crashes
    BASS = 4,
    PAD1 = 5,
    PAD2 = 6,
    PAD3 = 7,
    ARP = 8,
    ARP_ECHO = 9,
    LEAD = 10,
    LEAD_ECHO = 11,
    EXTRA = 12,  // stabs, tracker chords, bells
    CHANNELS = 13,
};

// The three channels of the pad's voices.
inline const std::vector<int> PADS = {PAD1, PAD2, PAD3};

// Stereo placement of the roles (0 left .. 15 right).
std::vector<int> band_pan();

struct Band {
    int kick, snare, clap, closed_hat, open_hat, tom, crash;
    int bass, pad, pluck, lead, bell, minor_stab, major_stab, chip;
};

struct Sound {
    double kick_punch = 1.0;
    double bass_cutoff = 900.0;
    Wave bass_wave = Wave::saw;
    Wave lead_wave = Wave::pulse25;
    double lead_cutoff = 3500.0;
    double pad_cutoff = 1800.0;
    Wave pad_wave = Wave::saw;
    Wave pluck_wave = Wave::saw;
    double pluck_brightness = 0.6;
};

// Synthesises the instruments into the song.
Band add_band(Song& song, const Sound& sound);

enum class Groove { four, half, shuffle, broken, hats_only, pulse };

// Drums of one kind over [from, to); a crash on `from` when `crash` is set.
struct Drums {
    Groove kind = Groove::four;
    int from = 0;
    int to = 0;
    bool crash = false;
};
void groove(Song& song, const Band& band, const Drums& drums);

// A chord stab on the harmony's chord at `position` (channel EXTRA).
struct Stab {
    int position = 0;
    int volume = 64;
};
void stab(Song& song, const Band& band, const Harmony& harmony, const Stab& chord);

// A tom run into `to`: the last `rows` rows before it.
struct Fill {
    int to = 0;
    int rows = 4;
};
void fill(Song& song, const Band& band, const Fill& run);

// Sets a channel's volume every other row over [from, to), moving from `start_volume` towards `end_volume`,
// on the rows without a new note.
struct Fade {
    int channel = 0;
    int from = 0;
    int to = 0;
    int start_volume = 64;
    int end_volume = 0;
};
void fade(Song& song, const Fade& volume);

// The four modules of the show.
Song compose_opening();      // "MIXOLOG.MTM"
Song compose_morph();        // "THINGS.S3M"
Song compose_planet_scan();  // "ZT-KEL.S3M"
Song compose_finale();       // "NAX.S3M"

// Renders a module with the module player and writes a spectrogram of it as a PNG picture.
void write_spectrogram(const std::filesystem::path& png, const std::vector<uint8_t>& module);

}  // namespace forge
