// Pausing and resuming the show (keys P and R): picture, music and tick posts stop together and go on
// from where they stopped.
#pragma once

// P: the ticks stop, the show thread stops at its next sleep or poll, the display is released (the
// full-screen window goes away, so the desktop and the console are reachable) and the music pauses.
// Under the virtual clock (a seek fast-forwarding) time moves only when the show thread does, and the
// ticks and the music follow it there: the pause only holds the show thread. Nothing when paused already.
void pause_show();
// R: undoes what P did; on the real clock the display comes back full screen (waiting until it is in
// front), then the show thread, the music and the ticks go on. Nothing when not paused.
void resume_show();
bool show_paused();
