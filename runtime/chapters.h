// The show's chapters: the scenes in the order they run, each with the moment it begins, and for each
// part the few things it starts from that the parts before it leave behind. The recorder makes the list
// by playing the whole show under the virtual clock (kestle-record --chapters); the forged data folder
// holds one list per program, which the programs read to seek.
#pragma once

#include "runtime/show.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int SHOW_PARTS = 4;

struct Chapter {
    uint64_t ms = 0;        // show time at which the scene begins
    int part = 0;           // 1-4
    int index_in_part = 0;  // 0 for the part's first scene
    std::string name;
};

// What a part starts from, as a whole show has it at the moment the part begins: the tick clock's
// phase, where the music's output began, the random generator, and the light and volume the previous
// part left set. Together with the part's own set-up this makes the part's run the same as in a whole
// show.
struct PartStart {
    int part = 0;
    uint64_t ms = 0;                // show time at which the part begins
    uint64_t tick_deadline_ms = 0;  // the end of the tick clock's current 15 ms wait; 0: not running
    float tick_accumulator = 0;     // milliseconds of waits not yet turned into ticks
    uint64_t music_origin_ms = 0;   // when the music's output started
    bool music_running = false;     // whether it had
    uint32_t random_state = 0;
    float light_scale = 0;
    int volume = 0;
};

struct ShowChapters {
    std::vector<Chapter> chapters;
    std::vector<PartStart> part_starts;  // parts 1-4 in order
    uint64_t end_ms = 0;                 // when the show ends
};

// "MM:SS.s": minutes, seconds and tenths (truncated).
std::string chapter_time_text(uint64_t ms);
// A moment of the show from the command line or a page address: "MM:SS", "MM:SS.s", "SS" or "SS.s";
// nothing when the text is none of these.
std::optional<uint64_t> parse_moment(std::string_view text);

// The list for people: one line per chapter, "MM:SS.s  part  scene name".
std::string chapter_list_text(const ShowChapters& chapters);

// The file in the data folder that holds the list of the program's show.
const char* chapter_file_name(ShowProgram program);
bool write_chapter_file(const std::string& path, const ShowChapters& chapters);
// Nothing, with `problem` set, when the file is missing or broken, or its list is one chapters_problem
// refuses.
std::optional<ShowChapters> read_chapter_file(const std::string& path, std::string& problem);
// Why a list cannot serve a seek, or empty: it needs scenes, and part starts in the order of the parts,
// the first at 0 (so that every moment lies in a listed part), each part once and none before the one
// listed above it; the scenes in the order of their times and parts.
std::string chapters_problem(const ShowChapters& chapters);

// The chapter that holds moment ms (the last one beginning at or before it); -1 when the list is empty.
int chapter_at(const ShowChapters& chapters, uint64_t ms);
// The chapter of a scene, found by its part and place in the part; -1 when none.
int chapter_of_scene(const ShowChapters& chapters, int part, int index_in_part);
// The start of the part that holds moment ms; null when none is listed.
const PartStart* part_start_at(const ShowChapters& chapters, uint64_t ms);
