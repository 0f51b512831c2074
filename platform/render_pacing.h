// Presenting with vsync without trusting the display's retrace blindly: where it arrives far too seldom
// (virtual X servers report about one a second) a present would hold the calling thread, and with it the
// window's events, for that long. After such a present vsync is switched off and the caller's own pacing
// (at most REFRESH_HZ pictures a second) takes over.
#pragma once

#include <SDL.h>

#include <cstdint>

constexpr int REFRESH_HZ = 70;  // the 320 x 200 mode's refresh rate
constexpr Uint64 SLOW_RETRACE_MS = 100;

inline void present_paced(SDL_Renderer* renderer)
{
    Uint64 start = SDL_GetTicks64();
    SDL_RenderPresent(renderer);
    if (SDL_GetTicks64() - start > SLOW_RETRACE_MS)
        SDL_RenderSetVSync(renderer, 0);
}
