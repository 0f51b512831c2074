// The exports: video mode set and exit, palette, and the port gates of the emulated VGA.
#include "vktbase/vktbase.h"

#include "platform/indexed_image.h"
#include "vktbase/display_state.h"
#include "vktbase/scan_out.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The mode that VKTSYSTEMFSExitVGA goes back to, taken at every VKTSYSTEMFSSetVGA.
enum class SavedMode { none, text, graphics };

// What the video subsystem answers when asked to set an empty mode record.
constexpr int MODE_REFUSED = 355;

SavedMode g_saved_mode = SavedMode::none;
bool g_graphics = false;

// A fatal exit of the show (exit() on the show thread) must first close the window: the display
// libraries' own exit-time destructors would otherwise run while the scan-out thread is inside them.
// Registered once the scan-out has loaded them, so that it runs before their destructors.
void leave_graphics_at_exit()
{
    if (g_graphics)
        stop_scan_out();
    g_graphics = false;
}

[[noreturn]] void fail_mode_set()
{
    VKTSYSTEMFSExitVGA();
    std::fprintf(stderr, "Tavrik:Unable to enter 320x200 at 8pp graphics mode\n");
    std::fflush(stderr);
    std::exit(1);
}

}  // namespace

VKTBASE_API uint8_t* VKTSYSTEMFSSetVGA(int16_t width, int16_t /*height*/)
{
    g_saved_mode = g_graphics ? SavedMode::graphics : SavedMode::text;
    if (width < SCREEN_WIDTH)
        return nullptr;
    if (width > SCREEN_WIDTH) {
        // The modes above 320 x 200 come with the display-driver interface; none is known yet.
        static bool reported = false;
        if (!reported)
            std::printf("Error: Cant find the SVGA mode requested");
        reported = true;
        return nullptr;
    }
    DisplayState& display = display_state();
    display.video_memory.fill(0);  // setting the mode clears video memory
    if (!g_graphics) {
        if (!start_scan_out())
            fail_mode_set();
        g_graphics = true;
        static const bool registered = std::atexit(leave_graphics_at_exit) == 0;
        (void)registered;
    }
    return display.video_memory.data();
}

VKTBASE_API int VKTSYSTEMFSExitVGA(void)
{
    switch (g_saved_mode) {
    case SavedMode::none:
        return MODE_REFUSED;
    case SavedMode::text:
        if (g_graphics)
            stop_scan_out();
        g_graphics = false;
        return 0;
    case SavedMode::graphics:
        return 0;
    }
    return 0;
}

VKTBASE_API void VKTSYSTEMFSSetPalette(int start, int end, const uint8_t* palette)
{
    DisplayState& display = display_state();
    std::lock_guard lock(display.dac_lock);
    dac_load_registers(display.dac, start, end, palette);
}

VKTBASE_API uint16_t INP8(uint16_t port)
{
    DisplayState& display = display_state();
    if (!is_dac_port(port))
        return 0;
    std::lock_guard lock(display.dac_lock);
    return dac_read_port(display.dac, port);
}

VKTBASE_API void OUTP8(uint16_t port, uint16_t value)
{
    DisplayState& display = display_state();
    if (!is_dac_port(port))
        return;
    std::lock_guard lock(display.dac_lock);
    dac_write_port(display.dac, port, static_cast<uint8_t>(value));
}

// A 16-bit write puts the low byte on the port and the high byte on the next one (index/data pairs).
VKTBASE_API void OUTP16(uint16_t port, uint16_t value)
{
    OUTP8(port, value & 0xFF);
    OUTP8(static_cast<uint16_t>(port + 1), value >> 8);
}
