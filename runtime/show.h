// The show sequence: the opening animation, then the four parts in order.
#pragma once

// Runs the whole show once on the calling thread (the show thread).
void run_show();
// Plays one FLI animation file to its end into the current screen.
void play_animation(const char* name);
