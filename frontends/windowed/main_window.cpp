/*
 * Draws the presenter's latest picture in an SDL window and turns keys and window events into
 * pauses, seeks, screenshots and the end of the loop. The message loop passes each event to a
 * handler, which either acts on the show directly or returns a request for the loop to carry out.
 * Pictures come from another thread through the presenter, announced by a registered SDL event.
 * The window must be created before it is shown, and shown before the loop runs, all on one
 * thread.
 */
#include "frontends/windowed/main_window.h"

#include "frontends/common/show_pause.h"
#include "frontends/windowed/resources.h"
#include "parts/show_seek.h"
#include "platform/indexed_image.h"
#include "platform/presenter.h"
#include "platform/png/screenshot.h"
#include "platform/render_pacing.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr const char* TITLE = "Kestle/2 Technology Demo";
constexpr const char* PAUSED_TITLE = "Kestle/2 Technology Demo (paused)";
// When nothing arrives, the loop still looks round this often.
constexpr Uint32 IDLE_WAIT_MS = 100;

void set_icon(SDL_Window* window)
{
    std::span<const uint8_t> bmp = icon_bmp();
    // The final 1 has SDL close the memory stream itself. The window keeps its own copy of the
    // icon, so the surface can be freed below.
    SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromConstMem(bmp.data(), static_cast<int>(bmp.size())), 1);
    if (!icon)
        return;
    SDL_SetColorKey(icon, SDL_TRUE, 0);  // entry 0 is the icon's transparent colour
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// How dark the scanlines make the rows they cover (alpha of black drawn over them).
constexpr Uint8 SCANLINE_SHADE = 96;

void draw_scanlines(const MainWindow& w, const ScreenRect& picture)
{
    std::vector<SDL_Rect> lines;
    for (int row : scanline_rows(picture))
        lines.push_back({picture.x, row, picture.width, 1});
    if (lines.empty())
        return;
    SDL_SetRenderDrawBlendMode(w.renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, SCANLINE_SHADE);
    SDL_RenderFillRects(w.renderer, lines.data(), static_cast<int>(lines.size()));
    SDL_SetRenderDrawBlendMode(w.renderer, SDL_BLENDMODE_NONE);
}

void present(const MainWindow& w)
{
    // Static keeps 320 x 200 four-byte pixels, 256,000 bytes, off the stack.
    static std::array<uint32_t, SCREEN_PIXELS> image;  // the window thread's own
    const bool new_picture = take_picture_to_show(presenter(), image);
    // Without a new picture the texture still holds the last one, so an exposed or resized window
    // is redrawn from it.
    if (new_picture)
        SDL_UpdateTexture(w.texture, nullptr, image.data(), SCREEN_WIDTH * static_cast<int>(sizeof(uint32_t)));
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(w.renderer, &width, &height);
    const bool fullscreen = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) != 0;
    ScreenRect picture = picture_place(w.look, fullscreen, width, height);
    SDL_Rect destination{picture.x, picture.y, picture.width, picture.height};
    // Clearing to black paints the bars beside a letterboxed picture; the back buffer's contents
    // are not defined after a present.
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, &destination);
    if (w.look.scanlines)
        draw_scanlines(w, picture);
    present_paced(w.renderer);
    // Reported only after the present, and not when an old picture was merely redrawn.
    if (new_picture)
        note_picture_on_screen(presenter());
}

// The picture on show: the blit thread's latest image of the screen through the palette on show.
void write_screenshot_of_picture_on_show()
{
    // Allocated before the lock is taken and written out after its release, so the staging lock is
    // held for the copy alone.
    std::vector<uint32_t> picture(SCREEN_PIXELS);
    {
        Presenter& p = presenter();
        std::lock_guard lock(p.staging_lock);
        std::copy(p.staging.begin(), p.staging.end(), picture.begin());
    }
    write_screenshot(picture);
}

// Space pauses or resumes, P pauses, R resumes: picture, music and ticks together. The window stays, with
// the picture standing still, and its title says so.
void pause_key(const MainWindow& w, SDL_Keycode key)
{
    const PauseDisplay window_stays{};
    if (key == SDLK_SPACE)
        toggle_show_pause(window_stays);
    else if (key == SDLK_p)
        pause_show(window_stays);
    else
        resume_show(window_stays);
    // The title follows the state read back, not the key: P on a show already paused leaves the
    // paused title in place.
    SDL_SetWindowTitle(w.window, show_paused() ? PAUSED_TITLE : TITLE);
}

// What one event asks of the loop.
enum class Request { nothing, present, screenshot, quit };

Request handle(const MainWindow& w, const SDL_Event& event)
{
    if (event.type == SDL_QUIT)
        return Request::quit;
    // The event number is known only at run time, so it cannot be a case label.
    if (event.type == frame_ready_event())
        return Request::present;
    // Key repeats are dropped, or a held Space would switch the pause on and off; keys meant for
    // another window are ignored.
    if (event.type == SDL_KEYDOWN && event.key.windowID == SDL_GetWindowID(w.window) && !event.key.repeat) {
        if (event.key.keysym.sym == SDLK_F12)
            return Request::screenshot;
        if (event.key.keysym.sym == SDLK_ESCAPE)
            return Request::quit;
        // Seeking: the next or previous scene, or the start of the show.
        if (event.key.keysym.sym == SDLK_PAGEDOWN)
            request_seek_by_chapter(1);
        else if (event.key.keysym.sym == SDLK_PAGEUP)
            request_seek_by_chapter(-1);
        else if (event.key.keysym.sym == SDLK_HOME)
            request_seek(0);
        else if (event.key.keysym.sym == SDLK_SPACE || event.key.keysym.sym == SDLK_p || event.key.keysym.sym == SDLK_r)
            pause_key(w, event.key.keysym.sym);
        return Request::nothing;
    }
    if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(w.window))
        return Request::nothing;
    switch (event.window.event) {
    // main turns off SDL's quit on the last window's closing, so the close button reaches the loop
    // through this event.
    case SDL_WINDOWEVENT_CLOSE:
        return Request::quit;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        return Request::present;
    default:
        return Request::nothing;
    }
}

// The picture's height on a 4:3 screen of the day: 200 rows filled what 240 square pixels would.
constexpr int CRT_HEIGHT = SCREEN_WIDTH * 3 / 4;

}  // namespace

ScreenRect initial_client_size(const WindowLook& look, int desktop_width, int desktop_height)
{
    const int height = look.aspect == PixelAspect::crt_4_3 ? CRT_HEIGHT : SCREEN_HEIGHT;
    int scale = look.scale;
    // The desktop height is shrunk in proportion, so that a factor fitted to 200 rows also suits
    // 240: with the 4:3 look, 1080 becomes 1080 * 200 / 240 = 900.
    if (scale <= 0)
        scale = window_scale_for_desktop(desktop_width, desktop_height * SCREEN_HEIGHT / height);
    return {0, 0, SCREEN_WIDTH * scale, height * scale};
}

ScreenRect picture_place(const WindowLook& look, bool fullscreen, int width, int height)
{
    // Full screen overrides square pixels; otherwise a square-pixel picture stretches with the
    // window, whatever shape the user gives it.
    if (fullscreen || look.aspect == PixelAspect::crt_4_3)
        return letterbox_4_3(width, height);
    return {0, 0, width, height};
}

std::vector<int> scanline_rows(const ScreenRect& picture)
{
    std::vector<int> rows;
    // Below 400 rows a picture row covers fewer than two output rows, and darkening every other
    // one could hide whole rows of the picture.
    if (picture.height < SCREEN_HEIGHT * 2)
        return rows;
    // A picture at y 40, 400 rows tall, gives rows 41, 43 and so on to 439: 200 lines.
    for (int row = 1; row < picture.height; row += 2)
        rows.push_back(picture.y + row);
    return rows;
}

MainWindow create_main_window(const WindowLook& look)
{
    MainWindow w;
    w.look = look;
    SDL_Rect desktop{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    SDL_GetDisplayUsableBounds(0, &desktop);
    ScreenRect size = initial_client_size(look, desktop.w, desktop.h);
    // Set before the texture is created, because SDL reads this hint at that moment.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    w.window = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!w.window)
        return w;  // window-system failures at start-up are not examined: nothing will show
    set_icon(w.window);
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
    // Tried when no renderer with vertical sync can be had.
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

uint32_t frame_ready_event()
{
    // Registered once, on the first call; later calls, from whichever thread, return the same
    // number.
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
        // The comparison guards the unsigned subtraction, which would wrap to a huge wait once the
        // interval has passed; 0 only polls.
        Uint32 wait = wanted ? static_cast<Uint32>(since < MIN_PRESENT_INTERVAL_MS ? MIN_PRESENT_INTERVAL_MS - since : 0)
                             : IDLE_WAIT_MS;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(wait))) {
            // The queue is emptied before drawing, so several ready pictures or resize steps end
            // in one present.
            do {
                Request request = handle(w, event);
                if (request == Request::quit)
                    return;
                if (request == Request::screenshot)
                    write_screenshot_of_picture_on_show();
                wanted = wanted || request == Request::present;
            } while (SDL_PollEvent(&event));
        }
        // A request that comes too early stays wanted, and the next turn waits out the rest of the
        // interval.
        if (wanted && w.texture && SDL_GetTicks64() - last_present >= MIN_PRESENT_INTERVAL_MS) {
            present(w);
            // Read again after presenting, so the interval counts from the present's end,
            // including the time it blocked.
            last_present = SDL_GetTicks64();
            wanted = false;
        }
    }
}
