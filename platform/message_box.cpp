/*
 * Blocks in SDL's modal warning box, with stderr as the fallback when SDL fails.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>

void show_message_box(const char* title, const char* text)
{
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title, text, nullptr) != 0)
        std::fprintf(stderr, "%s: %s\n", title, text);
}
