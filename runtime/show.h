// The show's shared state: which program runs it, the part it starts at, the opening part's work block,
// and the animation player. The sequence itself sits above the parts, in parts/show_sequence.h.
#pragma once

// The program that runs the show. The full-screen program switches the display into graphics at the
// start of every run; the windowed program has set up its screen before the show thread starts.
enum ShowProgram {
    SHOW_WINDOWED,
    SHOW_FULLSCREEN,
};

void set_show_program(ShowProgram program);
ShowProgram show_program();
// True in the windowed program.
bool windowed();

struct Block;
// The opening part's off-screen drawing target (320 x 200), created by run_show around that part.
extern Block* work_block;

// The part the show starts at, 1-4 (1 by default). Only a show started at part 1 plays the opening
// animation; a later start gives that part the state the parts before it would have left.
void set_show_start_part(int part);
int show_start_part();

// Plays one FLI animation file to its end into the current screen.
void play_animation(const char* name);
