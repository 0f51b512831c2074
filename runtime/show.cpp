#include "runtime/show.h"

#include "formats/library.h"
#include "parts/cues.h"
#include "parts/morph_part.h"
#include "parts/opening_part.h"
#include "parts/planet_scan_part.h"
#include "parts/road_part.h"
#include "runtime/sound.h"
#include "toolkit/graphics.h"

namespace {

ShowProgram g_show_program = SHOW_WINDOWED;

}  // namespace

Block* work_block = nullptr;

void set_show_program(ShowProgram program) { g_show_program = program; }

ShowProgram show_program() { return g_show_program; }

void run_show()
{
    if (g_show_program == SHOW_FULLSCREEN)
        init_graphics(nullptr, 320, 200, VIDEO_FULLSCREEN);
    clear_target(0);
    set_clip(0, 0, 320, 200);  // the toolkit keeps the corner at (319, 199)
    play_animation("tavrik.fli");
    if (g_show_program == SHOW_FULLSCREEN)
        start_module(OPENING_MODULE, 0);
    open_library_file("kestle.000");
    work_block = new_block_from_target(0, 0, 319, 199);
    set_draw_target(work_block);
    run_opening_part();
    free_block(work_block);
    work_block = nullptr;
    run_morph_part();
    run_planet_scan_part();
    run_road_part();
    if (g_show_program == SHOW_FULLSCREEN)
        restore_text_mode();
    stop_sound();
}
