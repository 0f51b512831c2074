// The scan-out thread: the library's own thread that owns every SDL video call. It opens a full-screen
// window, shows video memory through the DAC at the display's refresh rate, letterboxed to 4:3, and
// pumps the window's events, leaving key presses and quit requests in SDL's queue for the program.
#pragma once

#include <cstdint>

// Starts the thread and waits until its window is up; false (thread ended) when no window could be opened.
bool start_scan_out();
// Stops the thread, which closes the window and leaves SDL video.
void stop_scan_out();
// The report of each refresh's picture delay (VKTBASESetPictureDelayReport).
void set_picture_delay_report(void (*report)(int64_t taken_ns, int64_t shown_ns));

// Holding the picture with a note under it (VKTBASEHoldPicture); any thread.
void hold_scan_out_picture(bool hold, const uint8_t* mask, int permille);

#include "vktbase/svga_modes.h"

#include <vector>

// The display modes the system offers (display 0), as a mode table; empty when video cannot start.
std::vector<SvgaMode> list_display_modes();
