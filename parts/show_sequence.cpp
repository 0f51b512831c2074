#include "parts/show_sequence.h"

#include "engine3d/objects.h"
#include "engine3d/render.h"
#include "formats/library.h"
#include "parts/cues.h"
#include "parts/morph_part.h"
#include "parts/opening_part.h"
#include "parts/opening_state.h"
#include "parts/planet_scan_part.h"
#include "parts/planet_scan_state.h"
#include "parts/road_part.h"
#include "platform/show_constants.h"
#include "platform/thread_name.h"
#include "runtime/random.h"
#include "runtime/scenes.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "runtime/stages.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "toolkit/text.h"

namespace {

constexpr float START_LIGHT_SCALE = 64.0f;
constexpr int START_VOLUME = 100;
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
    work_block = new_block_from_target(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    set_draw_target(work_block);
    name_this_thread("show-opening");
    run_opening_part();
    free_block(work_block);
    work_block = nullptr;
}

}  // namespace

void take_over_from_opening_part()
{
    if (windowed())
        start_sound();
    reset_draw_target();
    clear_target(0);
    const Palette black{};
    set_palette_range(0, 255, black);
    opening_part().palette_slots[9].fill(63);
}

void reset_show_state()
{
    // The files: no library selected, so the font and the animation are read as plain files.
    close_library_file();
    // The stage scheme and the random numbers.
    stage = 0;
    stage_ticks = 0;
    seed_random(RANDOM_START_SEED);
    // The 3D renderer: the light scale of 64 (the cloning scene leaves 254, which would index a shade
    // table far past its end), no textures, no shade table, back faces culled.
    set_light_scale(START_LIGHT_SCALE);
    for (int slot = 0; slot < MAX_TEXTURES; ++slot)
        set_texture(slot, nullptr);
    set_shade_table(nullptr);
    set_two_sided(0);
    // Text: drawn in the foreground only, the cursor at the corner.
    set_text_mode(TEXT_FOREGROUND);
    set_text_cursor(0, 0);
    // The palettes that outlive a part: all black, as at program start (the terminal screens' palette
    // must be, the cloning scene reads slot 9).
    opening_part().palette_slots = {};
    opening_part().texture_palette = {};
    part_palette() = {};
    planet_scan().palette = {};
    planet_scan().terminal = {};
    road_part().palette = {};
    // The music's volume (the road part's finale leaves 0); nothing before the sound library starts.
    SDISetVolume(START_VOLUME);
}

void release_show_parts()
{
    release_opening_part();
    release_morph_part();
    release_planet_scan_part();
    release_road_part();
    reset_draw_target();
    free_block(work_block);
    work_block = nullptr;
}

void set_part_start_hook(std::function<void(int part)> hook)
{
    g_part_start_hook = std::move(hook);
}

void run_show()
{
    reset_show_state();
    if (show_program() == SHOW_FULLSCREEN)
        init_graphics(nullptr, 320, 200, VIDEO_FULLSCREEN);
    clear_target(0);
    set_clip(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);  // the toolkit keeps the corner at (319, 199)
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
