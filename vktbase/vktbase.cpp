// The exports: video mode set and exit, palette, screen lock, mouse, and the port gates of the emulated VGA.
#include "vktbase/vktbase.h"

#include "vktbase/display_state.h"
#include "vktbase/scan_out.h"

#include "platform/gentle/gentle_guard.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The mode that VKTSYSTEMFSExitVGA goes back to: none before the first VKTSYSTEMFSSetVGA, then the text
// mode. A mode set while a graphics mode is on (the voxel scene's return to 320 x 200) keeps the text mode
// as the one to go back to, so that leaving graphics always reaches the console.
enum class SavedMode { none, text };

// What the video subsystem answers when asked to set an empty mode record.
constexpr int MODE_REFUSED = 355;
// What the mouse subsystem answers when there is no pointing device, and for a handle never opened.
constexpr int MOUSE_NO_DEVICE = 385;
constexpr int MOUSE_INVALID_HANDLE = 386;
constexpr uint16_t MOUSE_HANDLE = 1;

SavedMode g_saved_mode = SavedMode::none;
std::atomic<bool> g_graphics{false};  // read by the thread that waits for the screen lock
std::atomic<uint16_t> g_mouse_handle{0};

uint64_t monotonic_now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void monotonic_sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint64_t (*g_retrace_now_ms)() = monotonic_now_ms;
void (*g_retrace_sleep_ms)(uint32_t) = monotonic_sleep_ms;

// A fatal exit of the show (exit() on the show thread) must first close the window: the display
// libraries' own exit-time destructors would otherwise run while the scan-out thread is inside them.
// Registered once the scan-out has loaded them, so that it runs before their destructors.
void leave_graphics_at_exit()
{
    if (g_graphics)
        stop_scan_out();
    g_graphics = false;
}

[[noreturn]] void fail(const char* message)
{
    VKTSYSTEMFSExitVGA();
    std::fputs(message, stderr);
    std::fflush(stderr);
    std::exit(1);
}

// Starts showing the current mode full screen; false when the display cannot be opened.
bool enter_graphics()
{
    if (g_graphics)
        return true;
    ScreenLock& lock = display_state().screen_lock;  // a new window starts in front, whatever the last one did
    lock.release_requested = false;
    lock.restore_requested = false;
    lock.in_front = true;
    if (!start_scan_out())
        return false;
    g_graphics = true;
    static const bool registered = std::atexit(leave_graphics_at_exit) == 0;
    (void)registered;
    return true;
}

void leave_graphics()
{
    if (g_graphics)
        stop_scan_out();
    g_graphics = false;
}

uint8_t* set_svga_mode(int width, int height)
{
    std::optional<SvgaMode> mode = choose_svga_mode(list_display_modes(), width, height);
    if (!mode) {
        static bool reported = false;
        if (!reported)
            std::printf("Error: Cant find the SVGA mode requested");
        reported = true;
        return nullptr;
    }
    // Our own linear frame buffer, scanned out through the DAC like the VGA's memory. A display that
    // cannot be opened fails the call, as a mode the driver refuses would: the caller gets null.
    leave_graphics();
    DisplayState& display = display_state();
    display.width = width;
    display.height = height;
    display.linear_frame_buffer.assign(static_cast<size_t>(width) * height, 0);
    if (!enter_graphics()) {
        std::vector<uint8_t>().swap(display.linear_frame_buffer);
        display.width = SCREEN_WIDTH;
        display.height = SCREEN_HEIGHT;
        return nullptr;
    }
    return display.linear_frame_buffer.data();
}

// Input status 1: a read that would find the phase of the previous read waits for the next one; the
// phase it then sees is latched for it, however late it wakes.
uint8_t read_input_status(DisplayState& display)
{
    uint64_t now = g_retrace_now_ms();
    bool waits = false;
    {
        std::lock_guard lock(display.registers_lock);
        waits = read_waits(display.vga.input_status, retrace_phase(now));
    }
    if (waits) {
        g_retrace_sleep_ms(static_cast<uint32_t>(next_phase_ms(now) - now));
        now = g_retrace_now_ms();
    }
    std::lock_guard lock(display.registers_lock);
    const bool retrace = read_sees_retrace(display.vga.input_status, retrace_phase(now), waits);
    attribute_reset_flip_flop(display.vga.attribute);
    return input_status_seen(retrace);
}

}  // namespace

void latch_display_start(DisplayState& display)
{
    crtc_latch_start(display.vga.crtc, refresh_at(g_retrace_now_ms()));
}

VKTBASE_API uint8_t* VKTSYSTEMFSSetVGA(int16_t width, int16_t height)
{
    g_saved_mode = SavedMode::text;
    if (width < SCREEN_WIDTH)
        return nullptr;
    if (width > SCREEN_WIDTH)
        return set_svga_mode(width, height);
    DisplayState& display = display_state();
    if (!display.linear_frame_buffer.empty()) {
        leave_graphics();
        std::vector<uint8_t>().swap(display.linear_frame_buffer);
        display.width = SCREEN_WIDTH;
        display.height = SCREEN_HEIGHT;
    }
    {
        std::lock_guard lock(display.registers_lock);
        vga_set_mode_13(display.vga);
    }
    display.video_memory.fill(0);  // setting the mode clears video memory
    if (!enter_graphics())
        fail("Tavrik:Unable to enter 320x200 at 8pp graphics mode\n");
    return display.video_memory.data();
}

VKTBASE_API int VKTSYSTEMFSExitVGA(void)
{
    VKTSYSTEMUnLockVideo();
    switch (g_saved_mode) {
    case SavedMode::none:
        return MODE_REFUSED;
    case SavedMode::text:
        leave_graphics();
        return 0;
    }
    return 0;
}

VKTBASE_API void VKTSYSTEMFSSetPalette(int start, int end, const uint8_t* palette)
{
    DisplayState& display = display_state();
    std::lock_guard lock(display.registers_lock);
    dac_load_registers(display.vga.dac, start, end, palette);
}

VKTBASE_API int VKTSYSTEMLockVideo(void)
{
    return 0;
}

VKTBASE_API int VKTSYSTEMFSWaitForVideo(void)
{
    ScreenLock& lock = display_state().screen_lock;
    if (!g_graphics)
        return 0;
    lock.restore_requested = true;
    lock.in_front = false;  // until the scan-out thread has seen the window come back
    while (g_graphics && !lock.in_front.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}

VKTBASE_API int VKTSYSTEMUnLockVideo(void)
{
    if (g_graphics) {
        ScreenLock& lock = display_state().screen_lock;
        lock.in_front = false;
        lock.release_requested = true;
    }
    return 0;
}

VKTBASE_API int VKTSYSTEMFSCheckForEscape(void)
{
    return VKTSYSTEMUnLockVideo();
}

VKTBASE_API int VKTBASEminit(void)
{
    int rv = g_graphics ? 0 : MOUSE_NO_DEVICE;
    if (rv != 0) {
        std::printf("\n\nMouOpen failed.  rv = %d\n", rv);
        std::fflush(stdout);
    }
    g_mouse_handle = rv == 0 ? MOUSE_HANDLE : 0;
    if (g_mouse_handle != 0) {  // a newly opened mouse has no events yet
        MouseState& mouse = display_state().mouse;
        std::lock_guard lock(mouse.lock);
        mouse.queue.clear();
    }
    rv = g_mouse_handle != 0 ? 0 : MOUSE_INVALID_HANDLE;
    if (rv != 0) {
        std::printf("\n\nMouSetDevStatus failed.  rv = %d\n", rv);
        std::fflush(stdout);
    }
    return 1;
}

VKTBASE_API int VKTBASEmdeinit(void)
{
    MouseState& mouse = display_state().mouse;
    std::lock_guard lock(mouse.lock);
    g_mouse_handle = 0;
    mouse.arrived.notify_all();  // a waiting mgetevent returns
    return 0;
}

VKTBASE_API int mread(int32_t* x, int32_t* y)
{
    if (x == nullptr || y == nullptr || g_mouse_handle == 0)
        return 0;
    MouseState& mouse = display_state().mouse;
    std::lock_guard lock(mouse.lock);
    *x = mouse.now.x;
    *y = mouse.now.y;
    return 1;
}

VKTBASE_API int msetxy(int row, int column)
{
    if (g_mouse_handle == 0)
        return MOUSE_INVALID_HANDLE;
    MouseState& mouse = display_state().mouse;
    std::lock_guard lock(mouse.lock);
    mouse.warp_requested = true;
    mouse.warp_x = column;
    mouse.warp_y = row;
    mouse.now.x = column;
    mouse.now.y = row;
    return 0;
}

VKTBASE_API int mgetevent(int32_t* button, int32_t* x, int32_t* y)
{
    MouseState& mouse = display_state().mouse;
    std::unique_lock lock(mouse.lock);
    MouseEvent event = mouse.now;
    event.buttons = 0;
    if (g_mouse_handle != 0) {
        mouse.arrived.wait(lock, [&] { return !mouse.queue.empty() || g_mouse_handle == 0; });
        if (!mouse.queue.empty()) {
            event = mouse.queue.front();
            mouse.queue.pop_front();
        }
    }
    int first = event.buttons & 1 ? 1 : event.buttons & 2 ? 2 : event.buttons & 4 ? 3 : 0;
    if (button)
        *button = first;
    if (x)
        *x = event.x;
    if (y)
        *y = event.y;
    return 1;
}

VKTBASE_API uint16_t INP8(uint16_t port)
{
    DisplayState& display = display_state();
    if (port == INPUT_STATUS_PORT)
        return read_input_status(display);
    std::lock_guard lock(display.registers_lock);
    return vga_read_port(display.vga, port);
}

VKTBASE_API uint16_t INP16(uint16_t port)
{
    uint16_t low = INP8(port);
    return static_cast<uint16_t>(low | INP8(static_cast<uint16_t>(port + 1)) << 8);
}

VKTBASE_API void OUTP8(uint16_t port, uint16_t value)
{
    DisplayState& display = display_state();
    std::lock_guard lock(display.registers_lock);
    if (is_crtc_port(port))
        latch_display_start(display);  // a retrace since the last write took the start as it stood
    vga_write_port(display.vga, port, static_cast<uint8_t>(value));
}

// A 16-bit write puts the low byte on the port and the high byte on the next one (index/data pairs).
VKTBASE_API void OUTP16(uint16_t port, uint16_t value)
{
    OUTP8(port, value & 0xFF);
    OUTP8(static_cast<uint16_t>(port + 1), value >> 8);
}

VKTBASE_API void VKTBASESetPictureDelayReport(void (*report)(int64_t taken_ns, int64_t shown_ns))
{
    set_picture_delay_report(report);
}

VKTBASE_API void VKTBASESetRetraceClock(uint64_t (*now_ms)(void), void (*sleep_ms)(uint32_t ms))
{
    g_retrace_now_ms = now_ms ? now_ms : monotonic_now_ms;
    g_retrace_sleep_ms = sleep_ms ? sleep_ms : monotonic_sleep_ms;
    // Phases and refreshes of another clock mean nothing on this one.
    DisplayState& display = display_state();
    std::lock_guard lock(display.registers_lock);
    display.vga.input_status = VgaInputStatus{};
    display.vga.crtc.latched_refresh = -1;
}

VKTBASE_API void VKTBASEHoldPicture(int hold, const uint8_t* mask, int permille)
{
    hold_scan_out_picture(hold != 0, mask, permille);
}

VKTBASE_API void VKTBASEReduceFlashing(int on)
{
    set_gentle_presentation(on != 0);
}

VKTBASE_API void VKTBASEScanOut(uint8_t* indices, uint8_t* palette)
{
    DisplayState& display = display_state();
    Vga vga;
    {
        std::lock_guard lock(display.registers_lock);
        latch_display_start(display);
        vga = display.vga;
    }
    if (indices) {
        if (!display.linear_frame_buffer.empty())
            std::memcpy(indices, display.linear_frame_buffer.data(), display.linear_frame_buffer.size());
        else
            vga_scan_out(vga, display.video_memory.data(), indices);
    }
    if (palette) {
        if (display_enabled(vga.attribute))
            std::memcpy(palette, vga.dac.registers.data(), vga.dac.registers.size());
        else
            std::memset(palette, 0, vga.dac.registers.size());
    }
}
