#include "runtime/show.h"

// Filled in with the FLI player.
void play_animation(const char*) {}
