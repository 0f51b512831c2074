// The full-screen program runs the show again and again: after each run it returns to the console,
// prints its closing texts and stops sound, then starts the tick clock and sound again for the next run.
#pragma once

// The end of one run: text mode again, the closing texts, the last module freed, the tick clock and sound
// stopped. A show that ran to its end has already done all but the texts; doing it again changes nothing.
void end_show_run();
// Starts the tick clock and sound again for another run of the show, leaving the ticks stopped while paused.
void restart_sound_for_next_run();
