// The full-screen video library does not exist in the browser: the page plays the windowed program's
// show, which never switches the display into a full-screen mode or touches the card's ports. The core
// still names these entry points (the voxel landscape, the full-screen palette path), so they are here
// as a card that shows nothing.
#include "vktbase/vktbase.h"

namespace {

uint8_t g_video_memory[64 * 1024];

}  // namespace

uint8_t* VKTSYSTEMFSSetVGA(int16_t /*width*/, int16_t /*height*/)
{
    return g_video_memory;
}

int VKTSYSTEMFSExitVGA(void)
{
    return 0;
}

void VKTSYSTEMFSSetPalette(int /*start*/, int /*end*/, const uint8_t* /*palette*/) {}

uint16_t INP8(uint16_t /*port*/)
{
    return 0;
}

void OUTP8(uint16_t /*port*/, uint16_t /*value*/) {}

void VKTBASESetRetraceClock(uint64_t (*/*now_ms*/)(void), void (*/*sleep_ms*/)(uint32_t ms)) {}

void OUTP16(uint16_t /*port*/, uint16_t /*value*/) {}

void VKTBASEScanOut(uint8_t* indices, uint8_t* palette)
{
    for (int i = 0; indices != nullptr && i < 64000; ++i)
        indices[i] = 0;
    for (int i = 0; palette != nullptr && i < 768; ++i)
        palette[i] = 0;
}

void VKTBASEHoldPicture(int /*hold*/, const uint8_t* /*mask*/, int /*permille*/) {}
