#include "frontends/fullscreen/show_runs.h"

#include "frontends/fullscreen/console_texts.h"
#include "frontends/fullscreen/show_pause.h"
#include "platform/music.h"
#include "runtime/sound.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"

void end_show_run()
{
    if (video_type() == VIDEO_FULLSCREEN)
        restore_text_mode();
    print_closing_texts();
    // The show's last module still plays; the next run starts its own, so this one is freed here.
    stop_module();
    stop_sound();
}

void restart_sound_for_next_run()
{
    start_fullscreen_timer();
    start_sound();
    if (show_paused()) {  // P came between the runs: the new sound library starts paused too
        ticking_flag = 0;
        AMPPAUSEMODULE();
    }
}
