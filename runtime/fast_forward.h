// A seek fast-forwarding the show: the moment it goes to, set by the seeker (parts/show_seek.h) on the
// show thread and read by the scenes, which may leave out the drawing of frames nobody will see, and by
// any thread that asks where the show is going.
#pragma once

#include <cstdint>

// Frames this far or further before the moment are not seen.
constexpr uint64_t UNSEEN_LEAD_MS = 1000;

// The fast-forward to `target_ms` begins (the target is in place before anyone sees it begun) or ends.
void start_fast_forward(uint64_t target_ms);
void stop_fast_forward();
// True while a fast-forward runs; its target (meaningful only while it runs).
bool fast_forwarding();
uint64_t fast_forward_target_ms();

// True while a fast-forward runs and the moment is more than a second ahead, so that no one sees the
// picture of now. A scene whose every frame draws its whole picture afresh may then leave out the drawing
// (never the updates) of any frame but its last: the next frame draws over it before anything looks,
// and all the frames of the last second before the moment, the picture at it among them, are drawn.
bool frame_unseen();
