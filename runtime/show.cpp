#include "runtime/show.h"

#include "toolkit/graphics.h"

namespace {

ShowProgram g_show_program = SHOW_WINDOWED;

}  // namespace

void set_show_program(ShowProgram program) { g_show_program = program; }

ShowProgram show_program() { return g_show_program; }

void run_show()
{
    if (g_show_program == SHOW_FULLSCREEN)
        init_graphics(nullptr, 320, 200, VIDEO_FULLSCREEN);
    clear_target(0);
    set_clip(0, 0, 320, 200);  // the toolkit keeps the corner at (319, 199)
    play_animation("tavrik.fli");
}
