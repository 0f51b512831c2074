// The recorder: watches the show under the virtual clock and writes what the windowed program's display
// would show, frame by frame, with the music.
//
// Everything runs on the show thread. Each time virtual time moves, the recorder takes the screen and the
// palette on show, but only while the frame lock is free, as the blit thread would: while the show holds
// the lock (a frame half drawn, a loading phase) the last whole picture stays on show. Every frame slot
// (1/fps s apart from --from on) that time has passed is written from that picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RecordOptions {
    std::string outdir;
    std::string data_dir = ".";
    double seconds = 0;   // how much of the show to write; 0: all of it, to the show's end
    double from = 0;      // seconds of the show passed before writing starts
    int fps = 60;
    bool fps_given = false;  // --fps on the command line: with --chapters, the frames are written as well
    int part = 1;         // the part the show starts at
    bool wav = false;
    bool mp4 = false;
    std::string flash_report;  // where to write the flash report; empty: none
    // --gentle: the frames, the flash report and the contact sheet are of the gentle presentation
    // (platform/gentle/gentle_guard.h), as the programs show it with --gentle.
    bool gentle = false;
    // --gentle-flash-report: a flash report of the gentle presentation beside the show's own outputs, so
    // that one run of the show gives both.
    std::string gentle_flash_report;
    std::string contact_sheet;  // where to write the contact sheet; empty: none
    double sheet_every = 5;     // seconds of show between the contact sheet's pictures
    // --chapters: the chapter list of the whole show on standard output, and with OUTDIR the list for the
    // programs (runtime/chapters.h) in OUTDIR; no frames, unless --fps asks for them too (the windowed
    // show only), so that one run of the whole show gives the list, the moments and the recording.
    bool chapters = false;
    bool chapters_only() const { return chapters && !fps_given; }  // --chapters without frames
    // --fullscreen: the full-screen program's show (with the voxel landscape); with --chapters only.
    bool fullscreen = false;
    // --moments: with --chapters and OUTDIR, the picture on show at each of these moments (ms) and at each
    // chapter's beginning is written too, as moment-MS.png, with its song position in moments.csv (what a
    // seek to the moment must show).
    std::vector<uint64_t> moments;
    // --song-rows: no show; the song positions of the modules frame by frame (runtime/song_rows.h) in
    // OUTDIR, for the web page.
    bool song_rows = false;
};

// Parses the command line; on a mistake prints the usage on standard error and gives false.
bool parse_record_options(int argc, char** argv, RecordOptions& options);

// Runs the show as the windowed program does, recording it; ends the process when done (exit code 0, or
// 1 when the output cannot be written).
[[noreturn]] void record_show(const RecordOptions& options);
