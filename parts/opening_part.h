// The opening part (library "kestle.000"): its set-up, the title and logo scenes, the later scenes in
// their order and the tear-down. What the part's scenes share is in parts/opening_state.h; each later
// scene's header (parts/<scene>_scene.h) declares its run_ function.
//
// The part runs on the show thread with "kestle.000" selected and the work block (runtime/show.h) as the
// current drawing target. `stage` and `stage_ticks` carry over from scene to scene; each scene runs until
// `stage` reaches its end value:
//   title 1-2 (ends at 3), logo 3-4 (5), voxel landscape 5 (6, full-screen program only),
//   rubber picture 5 or 6 (7), trails 7-11 (12), ice 12-28 (29), face 29 (30).
// Every scene draws its frames with run_frame and busy-waits with pause_between_polls
// (runtime/frame_pacing.h).
#pragma once

// The whole part: set-up, every scene in order, tear-down. Returns with the screen as drawing target.
void run_opening_part();

// The steps of run_opening_part, in its order.
void set_up_opening_part();  // ends with stage 1, stage_ticks 0, the ticks posted so far dropped
void run_title_scene();      // stages 1-2
void change_to_logo_scene();  // the screen goes black; "kes.3ds" replaces the title objects
void run_logo_scene();       // stages 3-4
void tear_down_opening_part();  // the later scenes, each between the frees that surround it
// Frees everything the part holds; the tear-down ends with it, and a seek that leaves the part calls it.
void release_opening_part();

// One frame of the title or logo scene (drawn, updated and copied to the screen; the caller holds the frame
// lock), and the per-frame updaters they call.
void draw_title_frame();
void draw_logo_frame();
void update_title_scene();
void update_logo_scene();
