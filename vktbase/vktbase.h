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
