#include "frontends/windowed/main_window.h"

#include "frontends/windowed/resources.h"
#include "platform/indexed_image.h"
#include "platform/presenter.h"
#include "platform/render_pacing.h"

#include <vector>

namespace {

constexpr const char* TITLE = "Kestle/2 Technology Demo";
// When nothing arrives, the loop still looks round this often.
constexpr Uint32 IDLE_WAIT_MS = 100;

void set_icon(SDL_Window* window)
{
    std::span<const uint8_t> bmp = icon_bmp();
    SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromConstMem(bmp.data(), static_cast<int>(bmp.size())), 1);
    if (!icon)
        return;
    SDL_SetColorKey(icon, SDL_TRUE, 0);  // entry 0 is the icon's transparent colour
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// Where the picture goes in an output of the given size.
SDL_Rect picture_rect(const MainWindow& w, int width, int height)
{
    if (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) {
        ScreenRect box = letterbox_4_3(width, height);
        return {box.x, box.y, box.width, box.height};
    }
    return {0, 0, width, height};
}

void present(const MainWindow& w)
{
    take_staged_frame(presenter(), [&](const uint32_t* image) {
        SDL_UpdateTexture(w.texture, nullptr, image, SCREEN_WIDTH * static_cast<int>(sizeof(uint32_t)));
    });
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(w.renderer, &width, &height);
    SDL_Rect destination = picture_rect(w, width, height);
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, &destination);
    present_paced(w.renderer);
}

// What one event asks of the loop.
enum class Request { nothing, present, quit };

Request handle(const MainWindow& w, const SDL_Event& event)
{
    if (event.type == SDL_QUIT)
        return Request::quit;
    if (event.type == frame_ready_event())
        return Request::present;
    if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(w.window))
        return Request::nothing;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        return Request::quit;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        return Request::present;
    default:
        return Request::nothing;
    }
}

}  // namespace

MainWindow create_main_window()
{
    MainWindow w;
    SDL_Rect desktop{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    SDL_GetDisplayUsableBounds(0, &desktop);
    int scale = window_scale_for_desktop(desktop.w, desktop.h);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    w.window = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH * scale,
                                SCREEN_HEIGHT * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!w.window)
        return w;  // window-system failures at start-up are not examined: nothing will show
    set_icon(w.window);
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!w.renderer)
        w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (w.renderer)
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      SCREEN_WIDTH, SCREEN_HEIGHT);
    if (w.texture) {
        // Black until the blit thread's first picture: a new texture's contents are undefined.
        std::vector<uint32_t> black(SCREEN_PIXELS, widen_colour(0, 0, 0));
        SDL_UpdateTexture(w.texture, nullptr, black.data(), SCREEN_WIDTH * static_cast<int>(sizeof(uint32_t)));
    }
    return w;
}

void show_main_window(const MainWindow& w)
{
    if (!w.window)
        return;
    SDL_ShowWindow(w.window);
    SDL_RaiseWindow(w.window);
}

void destroy_main_window(MainWindow& w)
{
    if (w.texture)
        SDL_DestroyTexture(w.texture);
    if (w.renderer)
        SDL_DestroyRenderer(w.renderer);
    if (w.window)
        SDL_DestroyWindow(w.window);
    w = {};
}

uint32_t frame_ready_event()
{
    static const Uint32 event = SDL_RegisterEvents(1);
    return event;
}

void run_message_loop(const MainWindow& w)
{
    constexpr Uint64 MIN_PRESENT_INTERVAL_MS = 1000 / REFRESH_HZ;
    bool wanted = false;
    Uint64 last_present = 0;
    for (;;) {
        // With a picture waiting, wait for events only until the next present is due.
        Uint64 since = SDL_GetTicks64() - last_present;
        Uint32 wait = wanted ? static_cast<Uint32>(since < MIN_PRESENT_INTERVAL_MS ? MIN_PRESENT_INTERVAL_MS - since : 0)
                             : IDLE_WAIT_MS;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(wait))) {
            do {
                Request request = handle(w, event);
                if (request == Request::quit)
                    return;
                wanted = wanted || request == Request::present;
            } while (SDL_PollEvent(&event));
        }
        if (wanted && w.texture && SDL_GetTicks64() - last_present >= MIN_PRESENT_INTERVAL_MS) {
            present(w);
            last_present = SDL_GetTicks64();
            wanted = false;
        }
    }
}
