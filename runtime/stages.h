// The stage scheme that paces every scene: the scene's phase is `stage`, the ticks used in it are
// `stage_ticks`, and each frame's updater spends the ticks taken since the previous frame in passes
// over the current stage's windows, then tests the stage's music triggers.
//
// A scene's updater reads like its timing table:
//
//     run_stage_passes(take_ticks(), [](StagePass& pass) {
//         if (stage == 1) {
//             stage_window(pass, 460, 575, 575, [](int n) { fly_in(0, n); });
//             stage_window(pass, 690, 805, 805, [](int n) { fly_in(1, n); });
//         }
//         advance_stage(AMPGETPATTERN() > 2, 2);
//     });
#pragma once

#include <algorithm>
#include <cassert>

// The running scene's stage number; stages only move forward within a scene.
extern int stage;
// Ticks used in the current stage.
extern int stage_ticks;

// The music's position being heard: order x 64 + row, -65 when no module plays.
int song_position();

// Starts a scene's frame loop: drops the ticks that piled up while loading, stage_ticks 0, stage `first`.
void start_stage(int first);

// One pass of an updater: the ticks still to use in this call, and whether a window ran in the pass.
struct StagePass {
    int ticks = 0;
    bool busy = false;
};

// Runs the effect over k ticks of the pass: stage time moves on by k, the pass keeps what is left and
// counts as busy.
template <class Effect>
void spend_ticks(StagePass& pass, int k, Effect& effect)
{
    effect(k);
    stage_ticks += k;
    pass.ticks -= k;
    pass.busy = true;
}

// A window of stage time, open while lo < stage_ticks < hi: the effect advances by k ticks, as many as
// are left but no more than brings stage_ticks to the clamp point (hi, or hi + 1 in some windows).
// The effect runs before stage_ticks moves, so it still sees where the window was entered. A window
// without a lower bound uses lo = -1. True when the window ran.
template <class Effect>
bool stage_window(StagePass& pass, int lo, int hi, int clamp, Effect&& effect)
{
    assert(clamp >= hi);
    if (stage_ticks <= lo || stage_ticks >= hi)
        return false;
    spend_ticks(pass, std::min(pass.ticks, clamp - stage_ticks), effect);
    return true;
}

// A stage of fixed length: open while stage_ticks < end, the effect advancing by k ticks, as many as are
// left but no more than brings stage_ticks to end + 1. The first pass that finds the stage at its end
// moves stage on (stage_ticks 0) without taking a tick or counting as busy, and the function returns
// false; true when the effect ran.
template <class Effect>
bool stage_block(StagePass& pass, int end, Effect&& effect)
{
    if (stage_ticks >= end) {
        ++stage;
        stage_ticks = 0;
        return false;
    }
    spend_ticks(pass, std::min(pass.ticks, end + 1 - stage_ticks), effect);
    return true;
}

// A motion that takes every tick left in the pass; it runs (and counts as busy) even when none are left.
template <class Effect>
void take_all(StagePass& pass, Effect&& effect)
{
    spend_ticks(pass, pass.ticks, effect);
}

// A music trigger: when `passed` and stage is still below `target`, stage becomes target and
// stage_ticks 0. True when the stage moved.
bool advance_stage(bool passed, int target);

// Spends `ticks` in passes, at least one, until none are left; a pass in which no window ran counts one
// idle tick. So a call with no tick still makes one pass, and idle time then advances by one.
template <class Pass>
void run_stage_passes(int ticks, Pass&& body)
{
    StagePass pass{ticks, false};
    do {
        pass.busy = false;
        body(pass);
        if (!pass.busy) {
            ++stage_ticks;
            --pass.ticks;
        }
    } while (pass.ticks > 0);
}
