// The full-screen video and input library: exports with C linkage.
#pragma once

#include <cstdint>

#if defined(VKTBASE_BUILD)
#define VKTBASE_API extern "C" __attribute__((visibility("default")))
#else
#define VKTBASE_API extern "C"
#endif

// Switches to a full-screen width x height x 256 surface; returns its pixels, or null.
VKTBASE_API uint8_t* VKTSYSTEMFSSetVGA(int16_t width, int16_t height);
// Leaves the full-screen surface and returns to the text mode that was active before.
VKTBASE_API int VKTSYSTEMFSExitVGA(void);
// Sends palette entries start..end (6-bit components, palette points at entry 0) to the display.
VKTBASE_API void VKTSYSTEMFSSetPalette(int start, int end, const uint8_t* palette);

// Port gates of the emulated VGA (palette DAC 0x3C7/0x3C8/0x3C9, input status 0x3DA, sequencer, CRTC).
VKTBASE_API uint16_t INP8(uint16_t port);
VKTBASE_API void OUTP8(uint16_t port, uint16_t value);
VKTBASE_API void OUTP16(uint16_t port, uint16_t value);
