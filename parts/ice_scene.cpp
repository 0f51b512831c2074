#include "parts/ice_scene.h"

#include "engine3d/objects.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "parts/opening_state.h"
#include "platform/show_constants.h"
#include "runtime/fast_forward.h"
#include "runtime/frame_pacing.h"
#include "runtime/random.h"
#include "runtime/scenes.h"
#include "runtime/show.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int LARGE_FIRST = 10, LARGE_LAST = 11;
// The ice texture is texture slot 2; its colours are palette slot 8.
constexpr uint8_t ICE_TEXTURE_SLOT = 2;
constexpr float START_DISTANCE = 1000.0f;
constexpr float CAMERA_RAISE = 600.0f;
// Two turns of the camera in 1024 ticks.
constexpr double ORBIT_DEGREES_PER_TICK = 0.703125;

IceState g_ice;

Palette& ice_palette() { return opening_part().palette_slots[8]; }

// Texture coordinates seen along the diagonal of the shape: turned to face it, mapped, turned back.
void map_diagonally(int index)
{
    turn_opening_object(index, 0, 45, 0);
    turn_opening_object(index, 0, 0, 45);
    map_object_planar(index, opening_vertices(), 0.5f);
    turn_opening_object(index, 0, 0, -45);
    turn_opening_object(index, 0, -45, 0);
}

float random_speed()
{
    return static_cast<float>(random_integer() % 10 + 5);
}

void orbit_camera(int n)
{
    LoadedCamera& camera = scene3d().camera;
    double angle = n * ORBIT_DEGREES_PER_TICK * SHOW_PI / 180.0;
    double c = std::cos(angle), s = std::sin(angle);
    double dx = camera.position.x - camera.target.x;
    double dy = camera.position.y - camera.target.y;
    camera.position.x = static_cast<float>(camera.target.x + dx * c - dy * s);
    camera.position.y = static_cast<float>(camera.target.y + dx * s + dy * c);
}

void raise_camera(float dy)
{
    scene3d().camera.position.y += dy;
}

// The ten small shapes fly in one after another, one stage each.
void fly_in_small(int n)
{
    IceState& s = g_ice;
    move_opening_object(s.flying, -10.0f * n);
    turn_opening_object(s.flying, -0.5f * s.speeds[s.flying].x * n, 0, 0);
}

void next_small() { ++g_ice.flying; }

void drift_small(int n)
{
    for (int i = 0; i < ICE_SMALL_SHAPES; ++i) {
        const IceSpeeds& v = g_ice.speeds[i];
        move_opening_object(i, 2.7f * n);
        turn_opening_object(i, v.x * 0.05f * n, v.y * 0.05f * n, v.z * 0.05f * n);
    }
}

void fly_large(int n)
{
    move_opening_object(LARGE_FIRST, -10.0f * n);
    move_opening_object(LARGE_LAST, -10.0f * n);
}

void spin_large_rising(int n)
{
    turn_opening_object(LARGE_FIRST, 2.0f * n, 2.0f * n, 2.0f * n);
    turn_opening_object(LARGE_LAST, -2.0f * n, -4.0f * n, 1.0f * n);
    raise_camera(3.0f * n);
}

void spin_large(int n)
{
    turn_opening_object(LARGE_FIRST, 1.0f * n, 1.0f * n, 1.0f * n);
    turn_opening_object(LARGE_LAST, 0.5f * n, -3.0f * n, 1.0f * n);
}

void spin_large_sinking(int n)
{
    spin_large(n);
    raise_camera(-3.0f * n);
}

void fly_out_fading(int n)
{
    fly_large(n);
    // Once a pass, not once a tick: a slow frame rate leaves the palette brighter at the end.
    if (stage_ticks > 12) {
        fade_step_down(0, 255, ice_palette());
        set_palette_range(0, 255, ice_palette());
    }
}

// The scene's timeline: each row runs in stages first..last for `end` ticks (stage_block), then hands
// over to the next stage, whose row runs in the same pass.
struct IceStage {
    int first, last;
    int end;
    void (*effect)(int n);
    void (*at_end)();  // when the stage moves on; may be null
};

constexpr std::array<IceStage, 8> ICE_TIMELINE = {{
    {ICE_FIRST_STAGE, ICE_FIRST_STAGE + ICE_SMALL_SHAPES - 1, 100, fly_in_small, next_small},
    {22, 22, 1024, orbit_camera, nullptr},  // two turns of the camera
    {23, 23, 312, drift_small, nullptr},
    {24, 24, 100, fly_large, nullptr},
    {25, 25, 288, spin_large_rising, nullptr},
    {26, 26, 512, spin_large, nullptr},
    {27, 27, 288, spin_large_sinking, nullptr},
    {28, 28, 100, fly_out_fading, nullptr},
}};

void fade_in(int ticks)
{
    IceState& s = g_ice;
    if (s.fade_count >= ICE_FADE_IN_TICKS)
        return;
    for (int i = 0; i < ticks; ++i)
        fade_step_up(0, 255, ice_palette(), s.working);
    set_palette_range(0, 255, s.working);
    s.fade_count += ticks;
}

void ice_pass(StagePass& pass)
{
    fade_in(pass.ticks);
    for (const IceStage& row : ICE_TIMELINE)
        if (stage >= row.first && stage <= row.last && !stage_block(pass, row.end, row.effect) && row.at_end)
            row.at_end();
}

}  // namespace

void set_up_ice_scene()
{
    IceState& s = g_ice;
    clear_scene();
    stage_ticks = 0;
    load_3ds("ice.3ds", opening_vertices());
    load_shade_table_picture("icetrans.lzw");
    for (int i = 0; i < scene3d().object_count; ++i) {
        set_object_colour(i, ICE_TEXTURE_SLOT);
        set_object_fill_mode(i, FILL_TEXTURE_TRANSLUCENT);
    }
    set_clip(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    // Every run of the show flies in the ten small shapes and fades up from black; a second run (the
    // full-screen program repeats the show) would otherwise go on counting past them and start bright.
    s = IceState{};
    set_two_sided(1);
    set_draw_target(work_block);
    for (int i = 0; i < ICE_SMALL_SHAPES; ++i) {
        IceSpeeds& v = s.speeds[i];
        v.x = random_speed();
        v.y = random_speed();
        v.z = random_speed();
        move_opening_object(i, START_DISTANCE);
        turn_opening_object(i, 50.0f * v.x, 0, 0);
        map_diagonally(i);
    }
    for (int i = LARGE_FIRST; i <= LARGE_LAST; ++i) {
        map_diagonally(i);
        move_opening_object(i, START_DISTANCE);
    }
    raise_camera(CAMERA_RAISE);
}


IceState& ice_state()
{
    return g_ice;
}

void advance_ice_scene(int ticks)
{
    run_stage_passes(ticks, ice_pass);
}

void update_ice_scene()
{
    advance_ice_scene(take_ticks());
}

void ice_frame()
{
    view_from_loaded_camera();
    update_ice_scene();
    int count = 0;
    const bool small = stage <= 23;
    const int first = small ? 0 : LARGE_FIRST;
    const int last = small ? ICE_SMALL_SHAPES - 1 : LARGE_LAST;
    for (int i = first; i <= last; ++i)
        project_object(opening_object(i), count, opening_vertices());
    // Each frame starts from the whole winter picture and draws the shapes over it: in a fast-forward
    // only the last frame and those of the last second before the moment are drawn.
    const Block* winter = opening_part().pictures.winter;
    const bool whole_picture =
        winter != nullptr && winter->width >= work_block->width && winter->height >= work_block->height;
    if (stage < ICE_END_STAGE && whole_picture && frame_unseen()) {
        render_scene_unseen(opening_vertices(), count);
        reset_draw_target();
        return;
    }
    set_draw_target(work_block);
    put_block(0, 0, opening_part().pictures.winter, BLOCK_OPAQUE);
    render_scene(opening_vertices(), count);
    reset_draw_target();
    put_block(0, 0, work_block, BLOCK_OPAQUE);
}

void run_ice_scene()
{
    enter_scene("ice");
    reset_draw_target();
    clear_target(0);
    {
        FrameLockGuard lock;
        set_up_ice_scene();
    }
    while (stage < ICE_END_STAGE)
        run_frame(ice_frame);
    free_shade_table_picture();
}
