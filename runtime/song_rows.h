// The song positions of the show's modules as a function of the music played: for each module, the
// order and row its player is at after it has made a given number of sample frames at 44.1 kHz, and how
// many frames the module holds. kestle-record makes the list by decoding each module (--song-rows); the
// web page, whose music plays in its audio worklet, reads it to know the song position while a seek
// plays the show unheard under the virtual clock, exactly as the sound library's offline output has it.
#pragma once

#include "platform/music.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The rate the windowed show's music is made at, and the list's frames are counted at.
constexpr int SONG_ROWS_RATE = 44100;

// From `frames` frames on (frames made since the module started), the player is at `position`.
struct SongRowChange {
    uint64_t frames = 0;
    MusicPosition position;
};

struct ModuleRows {
    std::string file_name;              // as the show names it ("THINGS.S3M")
    std::vector<SongRowChange> changes; // rising frames; the first at 0
    uint64_t end_frames = 0;            // the module holds this many frames; made past them, it has ended
};

struct SongRows {
    std::vector<ModuleRows> modules;
};

// The file in the data folder that holds the list.
constexpr const char* SONG_ROWS_FILE = "song-rows.csv";

bool write_song_rows(const std::string& path, const SongRows& rows);
// Nothing, with `problem` set, when the file is missing or broken.
std::optional<SongRows> read_song_rows(const std::string& path, std::string& problem);

// The module's rows by its file name; null when the list has none.
const ModuleRows* find_module_rows(const SongRows& rows, const std::string& file_name);
// The position after `frames` frames made; {-1, -1} once past the module's end.
MusicPosition position_after(const ModuleRows& rows, uint64_t frames);
// The frame at which the row holding `frames` began (the last change at or before it).
uint64_t row_start_frames(const ModuleRows& rows, uint64_t frames);
