// The full-screen program's P and R (frontends/common/show_pause.h): while paused the full-screen window
// goes away, so that the desktop and the console are reachable; R waits until it is in front again.
#pragma once

#include "frontends/common/show_pause.h"

// P: nothing when paused already.
void pause_show();
// R: nothing when not paused.
void resume_show();
