/*
 * Gives a window it is handed an Alt+Enter full-screen toggle: gamesrvr_init registers an SDL
 * event watch, which tests each event and switches the window itself.
 */
#include "platform/gamesrvr/gamesrvr.h"

#include <SDL.h>

namespace {

bool is_toggle(const SDL_KeyboardEvent& key)
{
    bool enter = key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER;
    // A held key keeps sending key-downs; without the repeat test the window would flip back and
    // forth.
    return enter && (key.keysym.mod & KMOD_ALT) && !key.repeat;
}

// Runs inside the window thread's event pump: key events come only from there.
int toggle_on_alt_enter(void* data, SDL_Event* event)
{
    auto* window = static_cast<SDL_Window*>(data);
    if (event->type != SDL_KEYDOWN || event->key.windowID != SDL_GetWindowID(window) || !is_toggle(event->key))
        return 1;
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int gamesrvr_init(SDL_Window* frame, int /*reserved*/)
{
    if (!frame)
        return -1;
    SDL_AddEventWatch(toggle_on_alt_enter, frame);
    return 0;
}
