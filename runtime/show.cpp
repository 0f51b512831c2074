#include "runtime/show.h"

#include "formats/library.h"
#include "parts/cues.h"
#include "parts/opening_part.h"
#include "runtime/sound.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

namespace {

ShowProgram g_show_program = SHOW_WINDOWED;
int g_start_part = 1;

void run_animation_and_opening_part()
{
    play_animation("tavrik.fli");
    if (g_show_program == SHOW_FULLSCREEN)
        start_module(OPENING_MODULE, 0);
    open_library_file("kestle.000");
    work_block = new_block_from_target(0, 0, 319, 199);
    set_draw_target(work_block);
    run_opening_part();
    free_block(work_block);
    work_block = nullptr;
}

}  // namespace

Block* work_block = nullptr;

void set_show_program(ShowProgram program) { g_show_program = program; }

ShowProgram show_program() { return g_show_program; }

void set_show_start_part(int part) { g_start_part = part; }

int show_start_part() { return g_start_part; }

void take_over_from_opening_part()
{
    if (g_show_program == SHOW_WINDOWED)
        start_sound();
    reset_draw_target();
    clear_target(0);
    const Palette black{};
    set_palette_range(0, 255, black);
    palette_slots[9].fill(63);
}

void run_show()
{
    if (g_show_program == SHOW_FULLSCREEN)
        init_graphics(nullptr, 320, 200, VIDEO_FULLSCREEN);
    clear_target(0);
    set_clip(0, 0, 320, 200);  // the toolkit keeps the corner at (319, 199)
    if (g_start_part <= 1)
        run_animation_and_opening_part();
    else
        take_over_from_opening_part();
    // The later parts follow in order, each run when g_start_part is at most its number.
}
