// Placeholder exports until the full-screen surface is built on SDL.
#include "vktbase/vktbase.h"

VKTBASE_API uint8_t* VKTSYSTEMFSSetVGA(int16_t, int16_t) { return nullptr; }
VKTBASE_API int VKTSYSTEMFSExitVGA(void) { return 0; }
VKTBASE_API void VKTSYSTEMFSSetPalette(int, int, const uint8_t*) {}
