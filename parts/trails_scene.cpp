/*
 * Runs a music-timed scene drawn in the work block and copied to the screen once per frame.
 * run_trails_scene sets up, waits for the music, then repeats trails_frame until stage 12. A frame
 * projects the current object, decays the block, draws sprite and object over it, and then updates
 * the state, so motion shows one frame later while cue pictures land in the frame being copied.
 * The song position drives stages, cues and fill modes; ticks drive the motions.
 * start_trails_scene must run first, since it resets g_trails and leaves the work block as draw
 * target for the frames.
 */
#include "parts/trails_scene.h"

#include "engine3d/objects.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "formats/pictures.h"
#include "parts/cues.h"
#include "parts/opening_state.h"
#include "platform/clock.h"
#include "platform/show_constants.h"
#include "runtime/frame_pacing.h"
#include "runtime/scenes.h"
#include "runtime/show.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

#include <algorithm>

namespace {


// Rows of "yocheck.gif" drawn by the cue pictures 0-3.
struct Band {
    // Both rows are inside the clip, so neighbouring bands share rows 56, 103 and 150.
    int16_t top, bottom;
};
constexpr std::array<Band, 4> CHECK_BANDS = {{{8, 56}, {56, 103}, {103, 150}, {150, 199}}};

// The run-length pictures drawn by cue pictures 4-14 (indices into run_length_pictures), drawn in order;
// -1 for none.
enum RunLength { MIT1, MIT2, T1, T2, T3, T4, KESMONO, TARROW, YINYANG };
// Indexed by cue picture number minus 4: picture 10 takes entry 6 and draws T2, then MIT1 over it.
// The enum order has to match the order of run_length_pictures.
constexpr std::array<std::array<int, 2>, 11> CUE_RUN_LENGTHS = {{
    {MIT1, -1}, {MIT2, -1}, {T4, -1}, {T1, -1}, {T2, -1}, {T3, -1},
    {T2, MIT1}, {T3, MIT2}, {KESMONO, -1}, {TARROW, -1}, {YINYANG, -1},
}};

// A picture is a 4-byte little-endian size, which counts these four bytes too, followed by 3-byte
// runs: length low, length high, colour.
constexpr int RUN_LENGTH_HEADER = 4;
constexpr int RUN_BYTES = 3;

TrailsState g_trails;

Palette& band_palette() { return opening_part().palette_slots[7]; }

// The order position of a song position (the pattern the player reports).
int pattern_of(int song)
{
    // Negative positions are caught first because integer division truncates toward zero and would
    // put -1 in pattern 0.
    return song >= 0 ? song / ROWS_PER_ORDER : -1;
}

// Stage 9: the grey palette, and the trails are wiped from the screen and the work block.
void change_to_grey()
{
    // This overwrites palette slot 7, the one start_trails_scene shows, so the slot must be
    // refilled before the scene runs again.
    load_palette_file("greypal.pal", band_palette());
    reset_draw_target();
    clear_target(0);
    // The work block has to be the last target set, because the frames that follow draw without
    // choosing one.
    set_draw_target(work_block);
    clear_target(0);
    set_palette_range(0, 255, band_palette());
    set_light_scale(64);
}

void music_triggers(int song)
{
    advance_stage(song > TRAILS_RETURN_AFTER, 8);
    if (advance_stage(song > TRAILS_GREY_AFTER, 9))
        change_to_grey();
    advance_stage(song > TRAILS_TURN_AFTER, 10);
    advance_stage(song > TRAILS_TUMBLE_AFTER, 11);
    advance_stage(song > TRAILS_END_AFTER, 12);
    // Both end cues lead to stage 12, the value that stops the loop in run_trails_scene.
    advance_stage(song > TRAILS_LATE_END_AFTER, 12);
}

// Walks object 0 through its fill modes in order. The tests are separate ifs, so if the song has
// jumped past several cues, one call runs the missed steps in turn. The last step stores 5, which
// no test matches, so nothing repeats.
void fill_mode_steps(int song)
{
    TrailsState& s = g_trails;
    if (song > TRAILS_FILL_STEPS_AFTER[0] && s.fill_step == 0) {
        set_object_fill_mode(0, FILL_FLAT);
        set_object_colour(0, 128);
        set_two_sided(0);
        s.fill_step = 1;
    }
    if (song > TRAILS_FILL_STEPS_AFTER[1] && s.fill_step == 1) {
        set_object_fill_mode(0, FILL_GOURAUD);
        s.fill_step = 2;
    }
    if (song > TRAILS_FILL_STEPS_AFTER[2] && s.fill_step == 2) {
        set_object_fill_mode(0, FILL_TEXTURE);
        set_object_colour(0, 1);
        set_light_scale(64);
        s.fill_step = 3;
    }
    if (song > TRAILS_FILL_STEPS_AFTER[3] && s.fill_step == 3) {
        set_object_fill_mode(0, FILL_TEXTURE_GOURAUD);
        s.fill_step = 5;
    }
}

// The windows and motions of one pass; gives the ticks taken by the last row that ran, or -1 when none.
int motions(StagePass& pass, int song)
{
    // A later row overwrites an earlier one: when stage 7 both moves and spins the object, the
    // spin's tick count is the one that paces the sprite.
    int taken = -1;
    auto window = [&](int lo, int hi, int clamp, auto&& effect) {
        stage_window(pass, lo, hi, clamp, [&](int n) {
            effect(n);
            taken = n;
        });
    };
    auto all_row = [&](auto&& effect) {
        take_all(pass, [&](int n) {
            effect(n);
            taken = n;
        });
    };
    // The distance is per tick, so a frame that took 3 ticks moves the object 12 units at once.
    if (stage == 7)
        window(120, 200, 201, [](int n) { move_opening_object(0, 4.0f * n); });
    if (stage == 8)
        window(0, 80, 81, [](int n) { move_opening_object(0, -6.0f * n); });
    if (stage == 7 && song > TRAILS_SPIN_AFTER)
        all_row([](int n) { turn_opening_object(0, 0.9f * n, 1.3f * n, 1.7f * n); });
    if (stage == 9)
        window(-1, 80, 81, [](int n) { move_opening_object(1, 4.0f * n); });
    if (stage == 12) {
        window(-1, 80, 81, [](int n) { move_opening_object(1, -6.0f * n); });
    } else {
        if (stage == 10 && song > TRAILS_TURN_AFTER)
            all_row([](int n) { turn_opening_object(1, 0, 0, 1.3f * n); });
        if (stage == 11 && song > TRAILS_TURN_AFTER)
            all_row([](int n) { turn_opening_object(1, 1.4f * n, 0.7f, 1.3f * n); });
    }
    return taken;
}

void trails_pass(StagePass& pass, int song)
{
    TrailsState& s = g_trails;
    // Runs before the motions so that they already see a stage changed by the music.
    music_triggers(song);
    // One cue picture is drawn per pass at most; if the song has passed several cues, the
    // following passes draw the rest in list order.
    if (song > TRAILS_CUES[s.cue].position) {
        draw_cue_picture(TRAILS_CUES[s.cue].picture);
        ++s.cue;
    }
    // last_pattern starts at 13, so pattern 14 is the first to restart the sweep. Only the count
    // is reset; the sprite goes on from where it stopped.
    if (pattern_of(song) > s.last_pattern && song < TRAILS_SPRITE_BEFORE) {
        s.last_pattern = pattern_of(song);
        s.mo_count = 0;
    }
    int taken = motions(pass, song);
    fill_mode_steps(song);
    if (s.mo_count < MO_SWEEP_STEPS) {
        // The count may reach 121 but not pass it: at 118 with 10 ticks taken, min(10, 3) gives 3.
        // The way from x = 400 to -84 is 121 steps of 4. A sweep that stops at 120 leaves the
        // sprite at -80, and the next one begins with the wrap. When no motion ran, the sprite
        // moves one step per pass.
        int n = taken >= 0 ? std::min(taken, MO_SWEEP_STEPS + 1 - s.mo_count) : 1;
        step_mo_sprite(n);
        s.mo_count += n;
    }
}

// The frozen set-up wait: the last frame of the previous scene stays while the music reaches the start.
void wait_for_music()
{
    while (song_position() < TRAILS_START_AT) {
        stage_ticks = 0;
        take_ticks();
        pause_between_polls();
    }
    // Repeated after the loop for the case where the music is already there: ticks built up during
    // loading are dropped, so the first frame doesn't jump.
    stage_ticks = 0;
    take_ticks();
}

}  // namespace

TrailsState& trails_state()
{
    return g_trails;
}

namespace {

// The decay table's step as arithmetic that the compiler turns into 16 pixels an instruction: in the
// low bands two down to the band's base (saturating, so 0 and 1 stay at base 0), in the top band ten
// down to 128.
constexpr uint8_t decay_step(uint8_t p)
{
    // Masking with 0xE0 gives the base of a 32-colour band: 35 becomes max(33, 32) = 33, and 33
    // becomes max(31, 32) = 32. In the top band 255 becomes 245 and 130 stops at 128.
    const uint8_t low = std::max<uint8_t>(p > 2 ? static_cast<uint8_t>(p - 2) : 0, p & 0xE0);
    const uint8_t high = std::max<uint8_t>(p > 10 ? static_cast<uint8_t>(p - 10) : 0, 128);
    return p >= 128 ? high : low;
}

constexpr bool decay_step_is_the_table()
{
    for (int i = 0; i < 256; ++i)
        if (decay_step(static_cast<uint8_t>(i)) != DECAY_TABLE[static_cast<size_t>(i)])
            return false;
    return true;
}
// Compares the 256 results at compile time, so a change to decay_step or make_decay_table must be
// made in both or the build fails.
static_assert(decay_step_is_the_table());

}  // namespace

void decay_work_block()
{
    Block* work = work_block;
    uint8_t* pixels = work->pixels();
    const int count = work->width * work->height;
    for (int i = 0; i < count; ++i)
        pixels[i] = decay_step(pixels[i]);
}

void draw_run_length_picture(std::span<const uint8_t> picture, std::span<uint8_t> pixels)
{
    if (picture.size() < RUN_LENGTH_HEADER)
        return;
    // A size below 4, negative ones included, is raised to the header length and yields no runs.
    int32_t size = static_cast<int32_t>(picture[0] | picture[1] << 8 | picture[2] << 16 |
                                        static_cast<uint32_t>(picture[3]) << 24);
    // A picture that claims more bytes than it holds is read only as far as it goes.
    size_t end = std::min<size_t>(size < RUN_LENGTH_HEADER ? RUN_LENGTH_HEADER : size, picture.size());
    // The division drops an incomplete run at the end.
    size_t runs = (end - RUN_LENGTH_HEADER) / RUN_BYTES;
    size_t position = 0;
    for (size_t r = 0; r < runs && position < pixels.size(); ++r) {
        const uint8_t* run = picture.data() + RUN_LENGTH_HEADER + r * RUN_BYTES;
        // The block is one unbroken stretch of pixels, so a run may continue into the next row.
        // Bytes 5, 0, 0 skip five pixels; 3, 0, 255 then fill pixels 5 to 7. With 10 pixels left,
        // a run of 100 is cut to 10.
        size_t length = std::min<size_t>(run[0] | run[1] << 8, pixels.size() - position);
        uint8_t colour = run[2];
        if (colour != 0)
            std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(position), length, colour);
        position += length;
    }
}

// `number` must be 0 to 14. Pictures 0-3 go to the current draw target and the others straight to
// the work block, so the work block must be the target for both kinds to land together.
void draw_cue_picture(int number)
{
    if (number < static_cast<int>(CHECK_BANDS.size())) {
        const Band band = CHECK_BANDS[number];
        set_clip(0, band.top, SCREEN_WIDTH - 1, band.bottom);
        put_block(0, 0, opening_part().pictures.yocheck, BLOCK_TRANSPARENT);
        // The full clip is put back because later drawing would otherwise be cut to the band.
        set_clip(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
        return;
    }
    Block* work = work_block;
    std::span<uint8_t> pixels(work->pixels(), static_cast<size_t>(work->width * work->height));
    for (int index : CUE_RUN_LENGTHS[number - CHECK_BANDS.size()])
        if (index >= 0)
            draw_run_length_picture(opening_part().run_length_pictures[index], pixels);
}

void step_mo_sprite(int n)
{
    TrailsState& s = g_trails;
    for (int i = 0; i < n; ++i) {
        s.mo_x -= 4;
        // From x = 400 the sprite grows for 59 steps, to half sizes 150 and 138 at x = 164, then
        // shrinks from x = 160 on.
        if (s.mo_x > 160) {
            s.mo_half_w += 2;
            s.mo_half_h += 2;
        } else {
            s.mo_half_w -= 2;
            s.mo_half_h -= 2;
            // The equality test works because x starts at 400 and moves by 4, so it hits -84
            // exactly; a new step size or start value must keep that true.
            if (s.mo_x == -84) {
                s.mo_x = 400;
                s.mo_half_w = 32;
                s.mo_half_h = 20;
            }
        }
    }
}

void advance_trails_scene(int ticks, int song)
{
    // The song position is read once per update, so the passes of one frame agree on it.
    run_stage_passes(ticks, [&](StagePass& pass) { trails_pass(pass, song); });
}

void update_trails_scene()
{
    int ticks = take_ticks();
    advance_trails_scene(ticks, song_position());
}

void start_trails_scene()
{
    set_palette_range(0, 255, band_palette());
    load_shade_table_picture("fuzzy.lzw");

    clear_scene();
    load_3ds("ellip.3ds", opening_vertices());
    load_face_texcoords("yellow.txt", 0);
    set_light_scale(128);
    set_two_sided(1);
    set_object_colour(0, 255);
    set_object_fill_mode(0, FILL_WIRE);
    set_object_colour(1, 1);
    set_object_fill_mode(1, FILL_TEXTURE_GOURAUD);

    set_draw_target(work_block);
    clear_target(0);
    set_color(255);
    g_trails = TrailsState{};  // the cues, fill modes and sprite from the start in every run of the show
    map_object_planar(1, opening_vertices(), 5.0f);
}

void trails_frame()
{
    view_from_loaded_camera();
    int count = 0;
    // Object 1 takes over from object 0 at stage 9, the stage in which the palette turns grey.
    project_object(opening_object(stage < 9 ? 0 : 1), count, opening_vertices());
    // One decay step runs per frame, not per tick, so the length of the trails follows the frame
    // rate. A pixel at 255 needs 13 frames to reach 128 and then stays there, since a band's base
    // colour doesn't decay.
    decay_work_block();
    const TrailsState& s = g_trails;
    if (s.mo_count < MO_SWEEP_STEPS)
        put_block_scaled(static_cast<int16_t>(s.mo_x - s.mo_half_w), static_cast<int16_t>(s.mo_y - s.mo_half_h),
                         static_cast<int16_t>(s.mo_x + s.mo_half_w), static_cast<int16_t>(s.mo_y + s.mo_half_h),
                         opening_part().pictures.mo, BLOCK_TRANSPARENT);
    // Drawn after the sprite, so the object covers it where they overlap.
    render_scene(opening_vertices(), count);
    update_trails_scene();
    copy_block_region(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, work_block, 0, 0, nullptr);
}

void run_trails_scene()
{
    enter_scene("trails");
    {
        FrameLockGuard lock;
        start_trails_scene();
        wait_for_music();
    }
    while (stage < 12)
        run_frame(trails_frame);
    // Pairs with the load in start_trails_scene.
    free_shade_table_picture();
}
