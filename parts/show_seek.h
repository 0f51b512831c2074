// Seeking: the show from any moment. The programs play the show through play_show; a moment asked for
// (the command line's --at, a key, the page's timeline) starts the part that holds it, plays that part
// under the virtual clock without presenting up to the moment, so that every frame that is never
// cleared, every wandering window and every fade comes out exactly as in a whole show, and then hands
// the clock, the tick clock and the music over to real time at the same song position.
//
// The part starts from what the chapter list (runtime/chapters.h) recorded of a whole show at that
// part's beginning. A seek while the show plays unwinds the show thread from its next sleep or poll (an
// exception through the clock seam's interruption point) and starts again from there.
#pragma once

#include "runtime/chapters.h"
#include "toolkit/palette.h"

#include <cstdint>
#include <functional>
#include <string>

// What a seek tells the program that presents the show, on the show thread.
enum class SeekEvent {
    fast_forward_begins,  // the picture on show stays; `note` tells where the show goes
    progress,             // `fraction` of the way there (a few times a second)
    arrived,              // `pixels` and `palette` are the picture at the moment; real time goes on
};
struct SeekReport {
    SeekEvent event = SeekEvent::fast_forward_begins;
    uint64_t target_ms = 0;
    double fraction = 0;
    std::string note;                 // one line, "Going to MM:SS.s  scene name"
    const uint8_t* note_mask = nullptr;  // the note in the system font, SEEK_NOTE_WIDTH x SEEK_NOTE_HEIGHT
    const uint8_t* pixels = nullptr;  // 320 x 200 palette indices
    const Palette* palette = nullptr;
};
void set_seek_reporter(std::function<void(const SeekReport&)> reporter);

// Reads the program's chapter list from the data folder (the working folder); false and `problem` when
// it is missing or broken, and seeking then does nothing.
bool load_show_chapters(ShowProgram program, std::string& problem);
// Takes a list made elsewhere (the tests); one that chapters_problem refuses leaves seeking off.
void use_show_chapters(const ShowChapters& chapters);
bool show_chapters_loaded();
const ShowChapters& show_chapters();

// Asks the show to go to moment ms (clamped into the show), from any thread: the show thread goes
// there at its next sleep or poll.
void request_seek(uint64_t ms);
// The start of the next (step 1) or previous (step -1) chapter from the scene that runs, or from the
// moment a seek goes to (from the key that asked for it on, through the clean-up, to its arrival); once
// the show has ended, the previous chapter is the last one.
void request_seek_by_chapter(int step);
// The moment of the show on screen now, on the show's time line (approximate while the show plays in
// real time, for a timeline).
uint64_t show_moment_ms();
// True while a seek fast-forwards.
bool seek_under_way();
// Whether a frame is seen while a seek fast-forwards: frame_unseen (runtime/fast_forward.h).

// The programs' show: run_show from `start_ms` (0: from the very beginning, as run_show), going to other
// moments on request, until the show ends. The full-screen program has started its timer and sound
// before; a seek starts them again quietly.
void play_show(uint64_t start_ms);

// After play_show has returned: waits until a moment is asked for (request_seek, request_seek_by_chapter)
// and returns it, for the program to play the show again from there.
uint64_t wait_for_seek();

// Tests: the virtual clock goes on after the moment instead of real time (the music stays offline), so
// that what follows can be compared with a whole show's recording.
void keep_virtual_clock_after_seek(bool keep);

// Restores what a part starts from (the part-start hook of a seek). For tests.
void restore_part_start(const PartStart& start);
// Takes what a part starts from now (the recorder, at each part's beginning of a whole show).
PartStart capture_part_start(int part);
