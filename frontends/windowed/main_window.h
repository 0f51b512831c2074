// The main window "Kestle/2 Technology Demo": created, shown and run on the window thread, which owns
// every SDL window and renderer call. The picture fills the whole client area, scaled nearest-neighbour;
// in full screen it keeps the 4:3 shape of the 320 x 200 display, letterboxed.
#pragma once

#include <SDL.h>

#include <cstdint>

struct MainWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};

// Creates the window hidden, centred, resizable, with the program's icon; its client area is 320 x 200
// times window_scale_for_desktop.
MainWindow create_main_window();
void show_main_window(const MainWindow& w);
void destroy_main_window(MainWindow& w);

// The event the blit thread posts when it has staged a new picture.
uint32_t frame_ready_event();
// Runs the message loop until the window is closed.
void run_message_loop(const MainWindow& w);
