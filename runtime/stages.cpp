/*
 * Turns the song position into one number and restarts stage time whenever it sets the stage.
 */
#include "runtime/stages.h"

#include "platform/music.h"
#include "runtime/tick_clock.h"

int stage = 0;
int stage_ticks = 0;

int song_position()
{
    MusicPosition position = music_position();
    // Order 2, row 5 gives 133.
    return position.order * 64 + position.row;
}

void start_stage(int first)
{
    reset_ticks();
    stage_ticks = 0;
    stage = first;
}

bool advance_stage(bool passed, int target)
{
    if (!passed || stage >= target)
        return false;
    stage = target;
    stage_ticks = 0;
    return true;
}
