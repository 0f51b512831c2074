#include "vktbase/scan_out.h"

#include "platform/indexed_image.h"
#include "platform/png/screenshot.h"
#include "platform/render_pacing.h"
#include "vktbase/display_state.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <errno.h>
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
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!w.texture)
        return false;
    SDL_ShowCursor(SDL_DISABLE);
    SDL_ShowWindow(w.window);
    SDL_RaiseWindow(w.window);
    return true;
}

// Keeps what the program reads (key presses, quit requests) and drops every other event, so that the
// queue does not fill up with window and mouse traffic nobody takes.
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

void expand_video_memory(std::vector<uint32_t>& image)
{
    DisplayState& display = display_state();
    ColourTable colours;
    {
        std::lock_guard lock(display.dac_lock);
        const auto& r = display.dac.registers;
        for (int i = 0; i < 256; ++i)
            colours[i] = widen_colour(r[i * 3], r[i * 3 + 1], r[i * 3 + 2]);
    }
    expand_indices(display.video_memory.data(), SCREEN_PIXELS, colours, image.data());
}

void present(Window& w, const std::vector<uint32_t>& image)
{
    SDL_UpdateTexture(w.texture, nullptr, image.data(), SCREEN_WIDTH * 4);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(w.renderer, &width, &height);
    ScreenRect box = letterbox_4_3(width, height);
    SDL_Rect destination{box.x, box.y, box.width, box.height};
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, &destination);
    present_paced(w.renderer);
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
        std::vector<uint32_t> image(SCREEN_PIXELS);
        bool screenshot_wanted = false;
        while (ok && state.running.load()) {
            auto refresh_start = std::chrono::steady_clock::now();
            SDL_PumpEvents();
            SDL_FilterEvents(take_screenshot_key, &screenshot_wanted);
            drop_unread_events();
            expand_video_memory(image);
            present(window, image);
            if (std::exchange(screenshot_wanted, false))
                write_screenshot(image);
            std::this_thread::sleep_until(refresh_start + REFRESH_PERIOD);
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_TLSCleanup();  // SDL's per-thread state of a thread it did not create
}

}  // namespace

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
