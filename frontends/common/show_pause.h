// Pausing and resuming the show (P and R, and Space in the window): picture, music and tick posts stop
// together and go on from where they stopped. Both programs pause the same way; what differs is their
// display, which fskestle gives up while paused (so that the desktop and the console are reachable) and
// dkestle keeps, with the picture standing still in its window.
#pragma once

// What a program does with its display around a pause; either may be null.
struct PauseDisplay {
    int (*release)() = nullptr;    // after the show thread is held
    int (*take_back)() = nullptr;  // before it goes on; returns once the display is back
};

// The ticks stop, the show thread stops at its next sleep or poll, the display is released and the music
// pauses. Under the virtual clock (a seek fast-forwarding) time moves only when the show thread does, and
// the ticks and the music follow it there: the pause only holds the show thread. Nothing when paused
// already.
void pause_show(const PauseDisplay& display);
// Undoes what the pause did: on the real clock the display comes back, then the show thread, the music
// and the ticks go on. Nothing when not paused.
void resume_show(const PauseDisplay& display);
// Pauses a running show, resumes a paused one (Space); true when the show is paused afterwards.
bool toggle_show_pause(const PauseDisplay& display);
bool show_paused();
