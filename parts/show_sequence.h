// The show sequence: the opening animation, then the four parts in order, from the start part on
// (runtime/show.h). It sits above the parts; the programs and the recorder run it on their show thread.
#pragma once

#include <functional>

// Runs the whole show once on the calling thread (the show thread): the full-screen program switches
// the display into graphics first; at the end the full-screen program is back in text mode, the last
// module is freed and the tick clock and sound are stopped (the programs print or show their closing
// texts after it returns).
void run_show();

// The state the show starts from, set again at the start of every run (run_show calls it first), so
// that a run of the full-screen program's repeated show begins as the first one did, whatever the last
// run left: no library selected, stage and stage_ticks 0, the random numbers from their seed, the 3D
// renderer's light scale, textures, shade table and culling, the text mode and cursor, the music's
// volume, and the records of the parts that carry state from one part to another (palette slots and
// part palettes). Each part and scene sets the rest of what it uses at its own start.
void reset_show_state();

// Frees what the parts hold (their pictures, tables, vertices and the work block), whichever of them was
// left part-way: what a seek calls after it has unwound the show thread out of a part. Each part's own
// tear-down frees its share the same way, so this may follow it, or come twice.
void release_show_parts();

// A show that starts after the opening part begins from what that part leaves behind, made by this:
// - the windowed program's tick clock, sound library and music, which the opening part starts after
//   loading its data (the part that runs next changes the module);
// - the screen as drawing target, cleared, under an all-black palette: the face scene's wash-out ends
//   with the whole palette faded to black;
// - palette slot 9, which the cloning scene reads: the wash-out turns it all white.
void take_over_from_opening_part();

// Called by run_show as each part begins, after the state the parts before it leave has been made (by
// them or by take_over_from_opening_part) and before the part's own set-up; empty: none. A seek that
// starts the show part-way sets there what a whole show has at that moment.
void set_part_start_hook(std::function<void(int part)> hook);
