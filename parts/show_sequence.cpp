#include "parts/show_sequence.h"

#include "formats/library.h"
#include "parts/cues.h"
#include "parts/morph_part.h"
#include "parts/opening_part.h"
#include "parts/planet_scan_part.h"
#include "parts/road_part.h"
#include "platform/thread_name.h"
#include "runtime/scenes.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

namespace {

std::function<void(int part)> g_part_start_hook;

void begin_part(int part, const char* thread_name)
{
    // The show thread carries the name of the part it plays, for whoever watches a long run.
    name_this_thread(thread_name);
    if (g_part_start_hook)
        g_part_start_hook(part);
    enter_show_part(part);
}

void run_animation_and_opening_part()
{
    begin_part(1, "show-animation");
    enter_scene("opening animation");
    play_animation("tavrik.fli");
    if (show_program() == SHOW_FULLSCREEN)
        start_module(OPENING_MODULE, 0);
    open_library_file("kestle.000");
    work_block = new_block_from_target(0, 0, 319, 199);
    set_draw_target(work_block);
    name_this_thread("show-opening");
    run_opening_part();
    free_block(work_block);
    work_block = nullptr;
}

}  // namespace

void take_over_from_opening_part()
{
    if (show_program() == SHOW_WINDOWED)
        start_sound();
    reset_draw_target();
    clear_target(0);
    const Palette black{};
    set_palette_range(0, 255, black);
    palette_slots[9].fill(63);
}

void set_part_start_hook(std::function<void(int part)> hook)
{
    g_part_start_hook = std::move(hook);
}

void run_show()
{
    if (show_program() == SHOW_FULLSCREEN)
        init_graphics(nullptr, 320, 200, VIDEO_FULLSCREEN);
    clear_target(0);
    set_clip(0, 0, 320, 200);  // the toolkit keeps the corner at (319, 199)
    const int start = show_start_part();
    if (start <= 1)
        run_animation_and_opening_part();
    else
        take_over_from_opening_part();
    if (start <= 2) {
        begin_part(2, "show-morph");
        run_morph_part();
    }
    if (start <= 3) {
        begin_part(3, "show-planetscan");
        run_planet_scan_part();
    }
    begin_part(4, "show-road");
    run_road_part();
    name_this_thread("show-end");
    if (show_program() == SHOW_FULLSCREEN)
        restore_text_mode();
    stop_module();
    stop_sound();
}
