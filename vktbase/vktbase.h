// The full-screen video and input library: exports with C linkage.
//
// The display is an emulated VGA (vktbase/vga.h) shown full screen by the library's own scan-out thread;
// the port gates reach its registers, and the program draws into its memory through the pointer that
// VKTSYSTEMFSSetVGA returns.
#pragma once

#include <cstdint>

#if defined(VKTBASE_BUILD)
#define VKTBASE_API extern "C" __attribute__((visibility("default")))
#else
#define VKTBASE_API extern "C"
#endif

// Switches to a full-screen width x height x 256 surface; returns its pixels, or null (width below 320,
// or no such mode above 320). Failures to set 320 x 200 end the process with exit code 1.
VKTBASE_API uint8_t* VKTSYSTEMFSSetVGA(int16_t width, int16_t height);
// Leaves the full-screen surface and returns to the text mode that was active before; non-zero when no
// mode was saved.
VKTBASE_API int VKTSYSTEMFSExitVGA(void);
// Sends palette entries start..end (6-bit components, palette points at entry 0) to the display.
VKTBASE_API void VKTSYSTEMFSSetPalette(int start, int end, const uint8_t* palette);

// Screen lock. Unlocking releases the display: the full-screen window is put away (minimised) so that the
// desktop and the console are reachable. Locking without waiting takes it as it is; locking with waiting
// brings the window back and returns once it is shown and has the keyboard focus. All return 0.
VKTBASE_API int VKTSYSTEMLockVideo(void);
VKTBASE_API int VKTSYSTEMFSWaitForVideo(void);
VKTBASE_API int VKTSYSTEMUnLockVideo(void);
VKTBASE_API int VKTSYSTEMFSCheckForEscape(void);

// Mouse in the full-screen window, in pixels of the screen (column x, row y). VKTBASEminit opens it (it
// prints why when no mouse can be opened: no full-screen window) and returns 1; VKTBASEmdeinit closes it.
VKTBASE_API int VKTBASEminit(void);
VKTBASE_API int VKTBASEmdeinit(void);
// The pointer position; 1 when read, 0 (nothing written) for a null address or with the mouse closed.
VKTBASE_API int mread(int32_t* x, int32_t* y);
// Moves the pointer; 0 when done, non-zero with the mouse closed.
VKTBASE_API int msetxy(int row, int column);
// Waits for the next mouse event; button 1, 2 or 3 for the first of left, right, middle held, else 0.
// Returns 1; with the mouse closed at once, with button 0 and the last position.
VKTBASE_API int mgetevent(int32_t* button, int32_t* x, int32_t* y);

// Port gates of the emulated VGA: palette DAC 0x3C7-0x3C9, sequencer 0x3C4/0x3C5, miscellaneous output
// 0x3C2 (read at 0x3CC), CRTC 0x3D4/0x3D5, attribute controller 0x3C0/0x3C1, input status 1 0x3DA.
// Other ports read 0xFF and ignore writes. A 16-bit access uses the port and the next one (low byte first).
VKTBASE_API uint16_t INP8(uint16_t port);
VKTBASE_API uint16_t INP16(uint16_t port);
VKTBASE_API void OUTP8(uint16_t port, uint16_t value);
VKTBASE_API void OUTP16(uint16_t port, uint16_t value);

// ---- This system's additions ----

// The clock behind the vertical retrace of input status 1: milliseconds now, and a sleep. The default is
// the monotonic clock; a program running the show under a virtual clock passes that clock's functions,
// so that a retrace wait moves virtual time on.
VKTBASE_API void VKTBASESetRetraceClock(uint64_t (*now_ms)(void), void (*sleep_ms)(uint32_t ms));
// Reports, after each refresh that presented video memory, when the refresh took it and when its
// picture was on the display (nanoseconds of the process's steady clock), so that the program can tell
// how long its frames take to reach the screen. Called on the scan-out thread; null: no reports.
VKTBASE_API void VKTBASESetPictureDelayReport(void (*report)(int64_t taken_ns, int64_t shown_ns));
// What the display shows now: width x height palette indices (320 x 200 in the VGA's modes) and the 768
// bytes of the DAC (6-bit components; all 0 while the attribute controller blanks the display). For
// recorders and tests; the size of the picture is the size of the mode set last.
VKTBASE_API void VKTBASEScanOut(uint8_t* indices, uint8_t* palette);
// Holding the picture (a seek fast-forwarding while the show draws on unseen): with hold 1 the display
// keeps the picture it shows, black when it showed none yet, with a dark band across its bottom holding
// `mask` (320 x 12 bytes, 1 where the note's text is; null: no text) and a bar `permille` of the way
// across. Called again to change the note; hold 0 shows video memory again.
VKTBASE_API void VKTBASEHoldPicture(int hold, const uint8_t* mask, int permille);
// The gentle presentation (on: 1): the display softens large, quick changes of brightness into slow ones,
// as the programs' --gentle asks; the picture in video memory stays as drawn.
VKTBASE_API void VKTBASEReduceFlashing(int on);
