#include "frontends/windowed/about_dialog.h"

#include "frontends/windowed/resources.h"
#include "platform/render_pacing.h"
#include "toolkit/graphics.h"
#include "toolkit/text.h"

#include <SDL.h>

#include <memory>

namespace {

// The dialog is laid out in dialog units (origin bottom left, as the resource gives them); the picture,
// 243 x 144 units, is 485 x 360 pixels, so one unit is 2 pixels across and 2.5 pixels down.
constexpr int CLIENT_WIDTH = 489;  // 243 units and a margin of 2 pixels each side
constexpr int CLIENT_HEIGHT = 400;
// A line under the picture that warns of the show's flashes; the button moves down to make room for it.
constexpr int NOTICE_HEIGHT = 16;
constexpr const char* NOTICE = "Warning: this show contains flashing lights.";
// Under the warning, the check box that softens the flashes; the button moves down again.
constexpr int CHECK_ROW_HEIGHT = 18;
constexpr int CHECK_BOX_SIZE = 13;
constexpr int CHECK_LABEL_GAP = 6;
constexpr const char* CHECK_LABEL = "Reduce flashing";
constexpr SDL_Color BACKGROUND{198, 198, 198, 255};

struct DialogUnits {
    int x, y, width, height;
};
constexpr DialogUnits PICTURE_UNITS{1, 14, 243, 144};
constexpr DialogUnits BUTTON_UNITS{107, 2, 38, 12};

SDL_Rect to_pixels(const DialogUnits& u)
{
    int height = u.height * 5 / 2;
    return {u.x * 2, CLIENT_HEIGHT - (u.y * 5 / 2) - height, u.width * 2, height};
}

SDL_Rect below_notice(SDL_Rect r)
{
    r.y += NOTICE_HEIGHT + CHECK_ROW_HEIGHT;
    return r;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

// A line in the system font, black on transparent: drawn by the toolkit into a block of its own.
SurfacePtr make_label(const char* text)
{
    BlockPtr block(new_block(CLIENT_WIDTH, 12));
    if (!block)
        return nullptr;
    set_draw_target(block.get());
    set_text_color(1);
    int width = 0;
    for (const char* c = text; *c; ++c)
        width += draw_char(static_cast<uint8_t>(*c), static_cast<int16_t>(width), 1, system_font());
    reset_draw_target();
    SurfacePtr label(SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), block_height(block.get()), 32,
                                                    SDL_PIXELFORMAT_ARGB8888));
    if (!label)
        return nullptr;
    auto* pixels = static_cast<uint32_t*>(label->pixels);
    for (int y = 0; y < label->h; ++y)
        for (int x = 0; x < label->w; ++x)
            pixels[y * (label->pitch / 4) + x] = block->pixels()[y * block->width + x] ? 0xFF000000u : 0;
    return label;
}

struct Dialog {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    TexturePtr picture;
    TexturePtr label;
    TexturePtr notice;
    TexturePtr check_label;
    SDL_Rect picture_rect = to_pixels(PICTURE_UNITS);
    SDL_Rect button_rect = below_notice(to_pixels(BUTTON_UNITS));
    SDL_Rect check_rect{};  // the box and its label: a click anywhere on them changes the box
    bool button_down = false;
    bool checked = false;
    bool check_focused = false;  // else the button has the focus
};

SDL_Point texture_size(SDL_Texture* texture)
{
    SDL_Point size{0, 0};
    if (texture)
        SDL_QueryTexture(texture, nullptr, nullptr, &size.x, &size.y);
    return size;
}

// The check box's row lies between the warning and the button, centred.
SDL_Rect check_row_rect(SDL_Texture* label)
{
    const int width = CHECK_BOX_SIZE + CHECK_LABEL_GAP + texture_size(label).x;
    const int top = to_pixels(PICTURE_UNITS).y + to_pixels(PICTURE_UNITS).h + NOTICE_HEIGHT;
    return {(CLIENT_WIDTH - width) / 2, top + (CHECK_ROW_HEIGHT - CHECK_BOX_SIZE) / 2, width, CHECK_BOX_SIZE};
}

void fill(SDL_Renderer* renderer, SDL_Rect r, Uint8 grey)
{
    SDL_SetRenderDrawColor(renderer, grey, grey, grey, 255);
    SDL_RenderFillRect(renderer, &r);
}

// A raised push button; the default button wears an extra black frame.
void draw_button(const Dialog& d)
{
    SDL_Rect r = d.button_rect;
    fill(d.renderer, r, 0);
    r = {r.x + 1, r.y + 1, r.w - 2, r.h - 2};
    Uint8 light = d.button_down ? 128 : 255, dark = d.button_down ? 255 : 128;
    fill(d.renderer, r, light);
    fill(d.renderer, {r.x + 1, r.y + 1, r.w - 1, r.h - 1}, dark);
    fill(d.renderer, {r.x + 1, r.y + 1, r.w - 2, r.h - 2}, BACKGROUND.r);
    if (d.label) {
        int w = 0, h = 0;
        SDL_QueryTexture(d.label.get(), nullptr, nullptr, &w, &h);
        int shift = d.button_down ? 1 : 0;
        SDL_Rect text{r.x + (r.w - w) / 2 + shift, r.y + (r.h - h) / 2 + shift, w, h};
        SDL_RenderCopy(d.renderer, d.label.get(), nullptr, &text);
    }
}

// A sunken white box with a tick when checked, its label beside it, and a dotted frame round the label
// while the box has the focus.
void draw_check_box(const Dialog& d)
{
    const SDL_Rect box{d.check_rect.x, d.check_rect.y, CHECK_BOX_SIZE, CHECK_BOX_SIZE};
    fill(d.renderer, box, 128);
    fill(d.renderer, {box.x + 1, box.y + 1, box.w - 1, box.h - 1}, 255);
    fill(d.renderer, {box.x + 1, box.y + 1, box.w - 2, box.h - 2}, 0);
    fill(d.renderer, {box.x + 2, box.y + 2, box.w - 3, box.h - 3}, 255);
    if (d.checked) {
        SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
        for (int thick = 0; thick < 2; ++thick) {
            SDL_RenderDrawLine(d.renderer, box.x + 3, box.y + 6 + thick, box.x + 5, box.y + 8 + thick);
            SDL_RenderDrawLine(d.renderer, box.x + 5, box.y + 8 + thick, box.x + 9, box.y + 4 + thick);
        }
    }
    const SDL_Point size = texture_size(d.check_label.get());
    const SDL_Rect text{box.x + CHECK_BOX_SIZE + CHECK_LABEL_GAP, box.y + (CHECK_BOX_SIZE - size.y) / 2, size.x, size.y};
    if (d.check_label)
        SDL_RenderCopy(d.renderer, d.check_label.get(), nullptr, &text);
    if (d.check_focused) {
        SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
        const SDL_Rect ring{text.x - 2, text.y - 1, text.w + 4, text.h + 2};
        for (int x = ring.x; x < ring.x + ring.w; x += 2) {
            SDL_RenderDrawPoint(d.renderer, x, ring.y);
            SDL_RenderDrawPoint(d.renderer, x, ring.y + ring.h - 1);
        }
        for (int y = ring.y; y < ring.y + ring.h; y += 2) {
            SDL_RenderDrawPoint(d.renderer, ring.x, y);
            SDL_RenderDrawPoint(d.renderer, ring.x + ring.w - 1, y);
        }
    }
}

void draw(const Dialog& d)
{
    SDL_SetRenderDrawColor(d.renderer, BACKGROUND.r, BACKGROUND.g, BACKGROUND.b, 255);
    SDL_RenderClear(d.renderer);
    if (d.picture) {
        SDL_Rect r = d.picture_rect;
        r.x += (r.w - 485) / 2;
        r.w = 485;
        r.h = 360;
        SDL_RenderCopy(d.renderer, d.picture.get(), nullptr, &r);
    }
    if (d.notice) {
        int w = 0, h = 0;
        SDL_QueryTexture(d.notice.get(), nullptr, nullptr, &w, &h);
        const int top = d.picture_rect.y + d.picture_rect.h;
        SDL_Rect text{(CLIENT_WIDTH - w) / 2, top + (NOTICE_HEIGHT - h) / 2, w, h};
        SDL_RenderCopy(d.renderer, d.notice.get(), nullptr, &text);
    }
    draw_check_box(d);
    draw_button(d);
    present_paced(d.renderer);
}

bool inside(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

// One event; true when it dismisses the dialog.
bool dismisses(Dialog& d, const SDL_Event& event)
{
    Uint32 id = SDL_GetWindowID(d.window);
    switch (event.type) {
    case SDL_QUIT:
        return true;
    case SDL_WINDOWEVENT:
        return event.window.windowID == id && event.window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_KEYDOWN: {
        SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_TAB || key == SDLK_UP || key == SDLK_DOWN) {
            d.check_focused = !d.check_focused;
            return false;
        }
        if (key == SDLK_r || (key == SDLK_SPACE && d.check_focused)) {
            d.checked = !d.checked;
            return false;
        }
        return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && inside(d.button_rect, event.button.x, event.button.y))
            d.button_down = true;
        if (event.button.button == SDL_BUTTON_LEFT && inside(d.check_rect, event.button.x, event.button.y)) {
            d.checked = !d.checked;
            d.check_focused = true;
        }
        return false;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT || !d.button_down)
            return false;
        d.button_down = false;
        return inside(d.button_rect, event.button.x, event.button.y);
    default:
        return false;
    }
}

}  // namespace

bool show_about_dialog(bool reduce_flashing)
{
    Dialog d;
    d.checked = reduce_flashing;
    // Hidden until the renderer is made: a renderer may have to recreate the window for its own needs.
    d.window = SDL_CreateWindow("Product information", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, CLIENT_WIDTH,
                                CLIENT_HEIGHT + NOTICE_HEIGHT + CHECK_ROW_HEIGHT, SDL_WINDOW_HIDDEN);
    if (!d.window)
        return reduce_flashing;  // window-system failures at start-up are not examined
    d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!d.renderer)
        d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
    if (d.renderer) {
        std::span<const uint8_t> bmp = product_picture_bmp();
        SurfacePtr picture(SDL_LoadBMP_RW(SDL_RWFromConstMem(bmp.data(), static_cast<int>(bmp.size())), 1));
        if (picture)
            d.picture.reset(SDL_CreateTextureFromSurface(d.renderer, picture.get()));
        SurfacePtr label = make_label("OK");
        if (label)
            d.label.reset(SDL_CreateTextureFromSurface(d.renderer, label.get()));
        SurfacePtr notice = make_label(NOTICE);
        if (notice)
            d.notice.reset(SDL_CreateTextureFromSurface(d.renderer, notice.get()));
        SurfacePtr check_label = make_label(CHECK_LABEL);
        if (check_label)
            d.check_label.reset(SDL_CreateTextureFromSurface(d.renderer, check_label.get()));
    }
    d.check_rect = check_row_rect(d.check_label.get());
    SDL_ShowWindow(d.window);
    SDL_RaiseWindow(d.window);
    if (d.renderer)
        draw(d);
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (dismisses(d, event))
            break;
        if (d.renderer)
            draw(d);
    }
    d.picture.reset();
    d.label.reset();
    d.notice.reset();
    d.check_label.reset();
    if (d.renderer)
        SDL_DestroyRenderer(d.renderer);
    SDL_DestroyWindow(d.window);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // nothing of the dialog reaches the main window
    return d.checked;
}
