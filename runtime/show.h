// The show sequence: the opening animation, then the four parts in order.
#pragma once

// The program that runs the show. The full-screen program switches the display into graphics at the
// start of every run; the windowed program has set up its screen before the show thread starts.
enum ShowProgram {
    SHOW_WINDOWED,
    SHOW_FULLSCREEN,
};

void set_show_program(ShowProgram program);
ShowProgram show_program();

struct Block;
// The opening part's off-screen drawing target (320 x 200), created by run_show around that part.
extern Block* work_block;

// The part the show starts at, 1-4 (1 by default). Only a show started at part 1 plays the opening
// animation; a later start gives that part the state the parts before it would have left.
void set_show_start_part(int part);
int show_start_part();

// A show that starts after the opening part begins from what that part leaves behind, made by this:
// - the windowed program's tick clock, sound library and music, which the opening part starts after
//   loading its data (the part that runs next changes the module);
// - the screen as drawing target, cleared, under an all-black palette: the face scene's wash-out ends
//   with the whole palette faded to black;
// - palette slot 9, which the cloning scene reads: the wash-out turns it all white.
void take_over_from_opening_part();

// Runs the whole show once on the calling thread (the show thread), from the start part on.
void run_show();
// Plays one FLI animation file to its end into the current screen.
void play_animation(const char* name);
