// The optional game-server plug-in, libgamesrvr.so beside the programs. The windowed program loads it at
// start when it is there and hands it its window; the plug-in then gives the window a full-screen toggle
// (Alt+Enter) that keeps the 4:3 shape of the 320 x 200 display.
#pragma once

struct SDL_Window;

constexpr const char* GAMESRVR_LIBRARY = "libgamesrvr.so";
// The plug-in's first function, by name.
constexpr const char* GAMESRVR_INIT = "gamesrvr_init";

// Attaches the toggle to the window; reserved is 0. Returns 0 on success. Call it on the window's thread.
using GameServerInit = int (*)(SDL_Window* frame, int reserved);
extern "C" int gamesrvr_init(SDL_Window* frame, int reserved);
