// Placeholder exports until the full-screen surface is built on SDL.
#include "vktbase/vktbase.h"

VKTBASE_API uint8_t* VKTSYSTEMFSSetVGA(int16_t, int16_t) { return nullptr; }
VKTBASE_API int VKTSYSTEMFSExitVGA(void) { return 0; }
VKTBASE_API void VKTSYSTEMFSSetPalette(int, int, const uint8_t*) {}
VKTBASE_API uint16_t INP8(uint16_t) { return 0; }
VKTBASE_API void OUTP8(uint16_t, uint16_t) {}
VKTBASE_API void OUTP16(uint16_t, uint16_t) {}
