// Sound start-up, the show's music modules, and shutting sound down at the end of the show.
//
// The windowed program starts the tick clock, the sound library and the opening music in one step from
// the opening part and reports failures in message boxes; the full-screen program starts the tick clock
// and the sound library before the show, prints a report of the driver it got, and falls back to silent
// output when no audio device is available.
#pragma once

#include "platform/music.h"

// The module started by the last successful start_module; null when none is loaded.
extern MusicModule* current_module;

// The full-screen program's timer start-up: tick semaphore, timer, ticking flag and tick clock, with
// its console texts; a missing timer ends the process with exit code 2 after a key press.
void start_fullscreen_timer();
// Silent sound (the user's choice): start_sound takes the silent output, which keeps the music's
// position and so the show's timing, without trying the audio device.
void set_sound_muted(bool muted);
bool sound_muted();
// Quiet: the full-screen program's console reports of the timer and the driver are not printed (a seek
// starts them again while the show is on screen).
void set_sound_reports_quiet(bool quiet);

// Starts sound for the running program (show_program()), with its messages, fallbacks and exit codes.
// The windowed program also starts the tick clock here and then plays "MIXOLOG.MTM".
void start_sound();
// Loads and plays a module file; 0 when it plays, else the load failure code (nothing else changes).
int start_module(const char* file_name, int options);
// Stops and frees the current module; nothing when none is loaded.
void stop_module();
// The end of the show: stops the tick clock, closes the timer and the sound library.
void stop_sound();

// The driver's volume functions as fetched by start_sound (0-100); before that they do nothing and
// report 0.
void SDISetVolume(int volume);
int SDIGetVolume();
