#include "vktbase/scan_out.h"

#include "platform/gentle/gentle_guard.h"
#include "platform/indexed_image.h"
#include "platform/png/screenshot.h"
#include "platform/render_pacing.h"
#include "platform/seek_note.h"
#include "vktbase/display_state.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <errno.h>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Without vsync (dummy drivers, some X servers) refreshes are paced to the 70 Hz of the original mode.
constexpr auto REFRESH_PERIOD = std::chrono::microseconds(1000000 / REFRESH_HZ);

struct ScanOut {
    std::thread thread;
    std::atomic<bool> running{false};
    std::mutex start_lock;
    std::condition_variable started;
    bool start_reported = false;
    bool start_ok = false;

    void report_start(bool ok)
    {
        std::lock_guard lock(start_lock);
        start_reported = true;
        start_ok = ok;
        started.notify_all();
    }
};

// A window position (0 .. extent - 1 across the picture) as a pixel of a screen `pixels` wide, kept on
// the screen.
int window_to_screen(int position, int extent, int pixels)
{
    if (extent <= 0)
        return 0;
    return std::clamp(position * pixels / extent, 0, pixels - 1);
}

// The held picture's note, set by any thread, read by the scan-out at each refresh.
struct Hold {
    std::mutex lock;
    bool held = false;
    SeekNote note;
};

Hold& hold_state()
{
    static Hold* state = new Hold;  // never destroyed, as the scan-out state
    return *state;
}

ScanOut& scan_out()
{
    // Never destroyed: a fatal exit may end the process while the thread still runs.
    static ScanOut* state = new ScanOut;
    return *state;
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int buttons = 0;  // the mouse buttons down after the last mouse event

    ~Window()
    {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
    }
};

bool open_window(Window& w)
{
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Sized and placed to cover the display, so that it fills the screen even where no window manager
    // carries out the full-screen request.
    SDL_Rect display{0, 0, SCREEN_WIDTH * 2, SCREEN_HEIGHT * 2};
    SDL_GetDisplayBounds(0, &display);
    // Hidden until the renderer is made: a renderer may have to recreate the window for its own needs.
    w.window = SDL_CreateWindow(program_invocation_short_name, display.x, display.y, display.w, display.h,
                                SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!w.window)
        return false;
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!w.renderer)
        w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer)
        return false;
    const DisplayState& shown = display_state();
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  shown.width, shown.height);
    if (!w.texture)
        return false;
    SDL_ShowCursor(SDL_DISABLE);
    SDL_ShowWindow(w.window);
    SDL_RaiseWindow(w.window);
    return true;
}

// Keeps what the program reads (key presses, quit requests) and drops every other event, so that the
// queue does not fill up with window traffic nobody takes. Mouse events go to the library's own queue.
void drop_unread_events()
{
    SDL_FlushEvents(SDL_QUIT + 1, SDL_KEYDOWN - 1);
    SDL_FlushEvents(SDL_KEYDOWN + 1, SDL_LASTEVENT);
}

// F12 in the full-screen window asks for a screenshot: the key is taken out of the queue here, on the
// thread that pumps it, and the next refresh writes the picture it shows.
int take_screenshot_key(void* wanted, SDL_Event* event)
{
    if (event->type != SDL_KEYDOWN || event->key.keysym.sym != SDLK_F12)
        return 1;
    if (!event->key.repeat)
        *static_cast<bool*>(wanted) = true;
    return 0;
}

// Where the picture lies in the window (window coordinates, for the mouse).
ScreenRect picture_in_window(Window& w)
{
    int width = 0, height = 0;
    SDL_GetWindowSize(w.window, &width, &height);
    return letterbox_4_3(width, height);
}

int button_bit(Uint8 button)
{
    return button == SDL_BUTTON_LEFT ? 1 : button == SDL_BUTTON_RIGHT ? 2 : button == SDL_BUTTON_MIDDLE ? 4 : 0;
}

int buttons_of(Uint32 state)
{
    return (state & SDL_BUTTON_LMASK ? 1 : 0) | (state & SDL_BUTTON_RMASK ? 2 : 0) |
           (state & SDL_BUTTON_MMASK ? 4 : 0);
}

void forward_mouse_events(Window& w)
{
    constexpr size_t QUEUE_LIMIT = 64;
    DisplayState& display = display_state();
    ScreenRect box = picture_in_window(w);
    SDL_Event event;
    // Each event with its own buttons and position, not the pointer's state when the events are read: a
    // press and a release within one refresh make two events, a click.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP) == 1) {
        MouseEvent seen{};
        if (event.type == SDL_MOUSEMOTION) {
            seen = {buttons_of(event.motion.state), event.motion.x, event.motion.y};
        } else {
            const int bit = button_bit(event.button.button);
            const int before = w.buttons;
            seen = {event.type == SDL_MOUSEBUTTONDOWN ? before | bit : before & ~bit, event.button.x, event.button.y};
        }
        w.buttons = seen.buttons;
        seen.x = window_to_screen(seen.x - box.x, box.width, display.width);
        seen.y = window_to_screen(seen.y - box.y, box.height, display.height);
        std::lock_guard lock(display.mouse.lock);
        display.mouse.now = seen;
        display.mouse.queue.push_back(seen);
        if (display.mouse.queue.size() > QUEUE_LIMIT)
            display.mouse.queue.pop_front();
        display.mouse.arrived.notify_all();
    }
}

void serve_mouse_warp(Window& w)
{
    DisplayState& display = display_state();
    int x = 0, y = 0;
    {
        std::lock_guard lock(display.mouse.lock);
        if (!display.mouse.warp_requested)
            return;
        display.mouse.warp_requested = false;
        x = display.mouse.warp_x;
        y = display.mouse.warp_y;
    }
    ScreenRect box = picture_in_window(w);
    SDL_WarpMouseInWindow(w.window, box.x + x * box.width / display.width, box.y + y * box.height / display.height);
}

// Drivers without a desktop (dummy, offscreen) never give a window the keyboard focus.
bool driver_has_focus()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

// The screen lock: releasing minimises the window (or withdraws it where no window manager minimises),
// restoring shows, raises and focuses it again.
struct LockService {
    bool released = false;
    std::chrono::steady_clock::time_point released_at;
    bool withdrawn = false;
};

constexpr auto MINIMISE_GRACE = std::chrono::milliseconds(300);

void serve_screen_lock(Window& w, LockService& service)
{
    ScreenLock& lock = display_state().screen_lock;
    if (lock.release_requested.exchange(false) && !service.released) {
        service.released = true;
        service.withdrawn = false;
        service.released_at = std::chrono::steady_clock::now();
        SDL_MinimizeWindow(w.window);
    }
    if (lock.restore_requested.exchange(false) && service.released) {
        service.released = false;
        SDL_ShowWindow(w.window);
        SDL_RestoreWindow(w.window);
        SDL_RaiseWindow(w.window);
        SDL_SetWindowInputFocus(w.window);
    }
    Uint32 flags = SDL_GetWindowFlags(w.window);
    bool minimised = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    if (service.released && !minimised && !service.withdrawn &&
        std::chrono::steady_clock::now() - service.released_at > MINIMISE_GRACE) {
        SDL_HideWindow(w.window);
        service.withdrawn = true;
    }
    bool focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0 || !driver_has_focus();
    lock.in_front = !service.released && !minimised && focused;
}

// The picture the card shows now, through its DAC: one copy of the registers under the lock, then
// memory as it is.
void expand_video_memory(std::vector<uint8_t>& indices, std::vector<uint32_t>& image)
{
    DisplayState& display = display_state();
    Vga vga;
    {
        std::lock_guard lock(display.registers_lock);
        latch_display_start(display);
        vga = display.vga;
    }
    ColourTable colours;
    const auto& r = vga.dac.registers;
    for (int i = 0; i < 256; ++i)
        colours[i] = display_enabled(vga.attribute) ? widen_colour(r[i * 3], r[i * 3 + 1], r[i * 3 + 2]) : 0xFF000000u;
    const uint8_t* picture = indices.data();
    if (!display.linear_frame_buffer.empty())
        picture = display.linear_frame_buffer.data();
    else
        vga_scan_out(vga, display.video_memory.data(), indices.data());
    expand_indices(picture, image.size(), colours, image.data());
}

// With the gentle presentation on (VKTBASEReduceFlashing), the guard softens the 320 x 200 picture.
void guard_scan_out(std::vector<uint32_t>& image)
{
    static GentleGuard guard;
    static auto guarded_at = std::chrono::steady_clock::now();
    if (!gentle_presentation() || image.size() != static_cast<size_t>(SCREEN_PIXELS))
        return;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed_ms = std::chrono::duration<double, std::milli>(now - guarded_at).count();
    guarded_at = now;
    guard_picture(guard, std::span<uint32_t, SCREEN_PIXELS>(image.data(), SCREEN_PIXELS), elapsed_ms);
}

void present(Window& w, const std::vector<uint32_t>& image)
{
    const DisplayState& display = display_state();
    SDL_UpdateTexture(w.texture, nullptr, image.data(), display.width * 4);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(w.renderer, &width, &height);
    ScreenRect box = letterbox_4_3(width, height);
    SDL_Rect destination{box.x, box.y, box.width, box.height};
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, &destination);
    present_paced(w.renderer);
}

std::atomic<void (*)(int64_t, int64_t)> picture_delay_report{nullptr};

int64_t steady_ns(std::chrono::steady_clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

void report_picture_delay(std::chrono::steady_clock::time_point taken_at)
{
    void (*report)(int64_t, int64_t) = picture_delay_report.load();
    if (report != nullptr)
        report(steady_ns(taken_at), steady_ns(std::chrono::steady_clock::now()));
}

void scan_out_thread(ScanOut& state)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.report_start(false);
        SDL_TLSCleanup();
        return;
    }
    {
        Window window;
        bool ok = open_window(window);
        state.report_start(ok);
        const DisplayState& display = display_state();
        std::vector<uint8_t> indices(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT);
        std::vector<uint32_t> image(static_cast<size_t>(display.width) * display.height, 0xFF000000u);
        std::vector<uint32_t> shown;  // the held picture with its note
        LockService lock_service;
        bool screenshot_wanted = false;
        while (ok && state.running.load()) {
            auto refresh_start = std::chrono::steady_clock::now();
            SDL_PumpEvents();
            SDL_FilterEvents(take_screenshot_key, &screenshot_wanted);
            forward_mouse_events(window);
            drop_unread_events();
            serve_mouse_warp(window);
            serve_screen_lock(window, lock_service);
            if (!lock_service.released) {
                bool held = false;
                {
                    Hold& hold = hold_state();
                    std::lock_guard lock(hold.lock);
                    held = hold.held && image.size() == static_cast<size_t>(SCREEN_PIXELS);
                    if (held) {
                        shown = image;
                        draw_seek_note(shown.data(), hold.note);
                    }
                }
                const auto taken_at = std::chrono::steady_clock::now();
                if (!held) {
                    expand_video_memory(indices, image);
                    guard_scan_out(image);
                }
                present(window, held ? shown : image);
                if (!held)
                    report_picture_delay(taken_at);
                // Screenshots are of the 320 x 200 picture; the modes above it have none.
                bool vga_picture = image.size() == static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT;
                if (std::exchange(screenshot_wanted, false) && vga_picture)
                    write_screenshot(image);
            }
            std::this_thread::sleep_until(refresh_start + REFRESH_PERIOD);
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_TLSCleanup();  // SDL's per-thread state of a thread it did not create
}

}  // namespace

void hold_scan_out_picture(bool hold, const uint8_t* mask, int permille)
{
    Hold& state = hold_state();
    std::lock_guard lock(state.lock);
    state.held = hold;
    if (mask != nullptr)
        state.note.mask.assign(mask, mask + static_cast<size_t>(SEEK_NOTE_WIDTH) * SEEK_NOTE_HEIGHT);
    else if (!hold)
        state.note.mask.clear();
    state.note.permille = permille;
}

bool start_scan_out()
{
    ScanOut& state = scan_out();
    state.start_reported = false;
    state.running = true;
    state.thread = std::thread(scan_out_thread, std::ref(state));
    std::unique_lock lock(state.start_lock);
    state.started.wait(lock, [&] { return state.start_reported; });
    if (!state.start_ok) {
        lock.unlock();
        state.running = false;
        state.thread.join();
    }
    return state.start_ok;
}

void stop_scan_out()
{
    ScanOut& state = scan_out();
    if (!state.thread.joinable())
        return;
    state.running = false;
    state.thread.join();
}

std::vector<SvgaMode> list_display_modes()
{
    // Asked on the calling thread: SDL answers mode queries from any thread once video is up, and
    // starts video for this one query otherwise.
    bool started = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return {};
    std::vector<SvgaMode> table;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
            continue;
        // Whatever the display's own depth, the library scans its 8-bit buffer out through the DAC: each
        // size the display shows is a mode of 8 bits per pixel.
        int refresh = mode.refresh_rate > 0 ? mode.refresh_rate : ANY_REFRESH;
        table.push_back({mode.w, mode.h, SVGA_BITS_PER_PIXEL, refresh});
    }
    if (started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return table;
}

void set_picture_delay_report(void (*report)(int64_t taken_ns, int64_t shown_ns))
{
    picture_delay_report.store(report);
}
