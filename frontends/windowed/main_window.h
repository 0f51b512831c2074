// The main window "Kestle/2 Technology Demo": created, shown and run on the window thread, which owns
// every SDL window and renderer call. With square pixels the picture fills the whole client area, scaled
// nearest-neighbour; with the 4:3 look, and always in full screen, it keeps the 4:3 shape of the
// 320 x 200 display, letterboxed. The look is the presenter's alone: the show's pixels stay as drawn.
#pragma once

#include "frontends/common/options.h"
#include "platform/indexed_image.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

// How the window shows the picture (--scale, --aspect, --scanlines).
struct WindowLook {
    int scale = 0;  // 0: the largest whole factor that suits the desktop
    PixelAspect aspect = PixelAspect::square;
    bool scanlines = false;
};

struct MainWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    WindowLook look;
};

// The client size of the window at the start: 320 x 200 (4:3: 320 x 240) times the look's scale, or times
// the largest whole factor within two thirds of the desktop when the look leaves it open.
ScreenRect initial_client_size(const WindowLook& look, int desktop_width, int desktop_height);
// Where the picture goes in an output of width x height.
ScreenRect picture_place(const WindowLook& look, bool fullscreen, int width, int height);
// The output rows the scanlines darken over a picture placed at `picture`: every other row, from the
// picture's second row on, when the picture is at least twice 200 rows tall; none below that.
std::vector<int> scanline_rows(const ScreenRect& picture);

// Creates the window hidden, centred, resizable, with the program's icon, sized by initial_client_size.
MainWindow create_main_window(const WindowLook& look);
void show_main_window(const MainWindow& w);

// The event the blit thread posts when it has staged a new picture.
uint32_t frame_ready_event();
// Runs the message loop until the window is closed or Escape is pressed. F12 writes a screenshot of the
// picture on show; Space, P and R pause and resume the show.
void run_message_loop(const MainWindow& w);
