#include "parts/face_scene.h"

#include "engine3d/objects.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "parts/cues.h"
#include "parts/opening_state.h"
#include "platform/show_constants.h"
#include "runtime/fast_forward.h"
#include "runtime/frame_pacing.h"
#include "runtime/scenes.h"
#include "runtime/show.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double LIGHT_RADIUS = 250;

FaceState g_face;

Palette& flesh_palette() { return opening_part().palette_slots[9]; }

// The light circles the loaded camera position at 4 degrees a tick; the camera wanders around it.
void place_camera_and_light(int k)
{
    const Vec3 p = scene3d().camera.position;
    const double x0 = p.x, y0 = p.y, z0 = p.z;
    set_light(static_cast<float>(x0 + LIGHT_RADIUS * std::cos(k * SHOW_PI / 45)), static_cast<float>(y0),
              static_cast<float>(z0 + LIGHT_RADIUS * std::sin(k * SHOW_PI / 45)));
    const double s = std::sin(k * SHOW_PI / 180);
    set_camera_position(static_cast<float>(x0 + 90 * s + 95 * std::cos(k * SHOW_PI / 135)),
                        static_cast<float>(y0 + 20 * s + 50),
                        static_cast<float>(z0 + 25 * (std::cos(k * SHOW_PI / 180) + std::sin(k * SHOW_PI / 90))));
    update_camera();
}

}  // namespace

void set_up_face_scene()
{
    clear_scene();
    load_3ds("face.3ds", opening_vertices());
    for (int i = 0; i < scene3d().object_count; ++i) {
        set_object_colour(i, 0);
        set_object_fill_mode(i, FILL_GOURAUD);
    }
    set_clip(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    make_flesh_ramp();
    set_palette_range(0, 255, g_face.shown);
    set_light_scale(256);
    set_two_sided(0);
    set_draw_target(work_block);
    view_from_loaded_camera();
    g_face.fade_count = 0;
    stage_ticks = 0;
}


FaceState& face_state()
{
    return g_face;
}

void make_flesh_ramp()
{
    Palette& ramp = flesh_palette();
    for (int i = 0; i < 256; ++i) {
        // A highlight of up to about 27 that rises steeply over the top entries.
        double d = 25.2 * std::pow(std::sin(i * 1.570758 * 0.00390625) + 0.001, 60);
        auto component = [&](int top) { return static_cast<uint8_t>(std::min(static_cast<int>(d + top * i / 256), 255)); };
        set_rgb(i, component(57), component(15), component(16), ramp);
    }
    set_rgb(0, 0, 0, 0, ramp);
}

void advance_face_scene(int ticks, int song)
{
    FaceState& f = g_face;
    if (song > FACE_END_AFTER)
        stage = FACE_END_STAGE;
    if (f.fade_count < FACE_FADE_IN_TICKS) {
        for (int i = 0; i < ticks; ++i)
            fade_step_up(0, 255, flesh_palette(), f.shown);
        set_palette_range(0, 255, f.shown);
        f.fade_count += ticks;
    }
    place_camera_and_light(stage_ticks);
    stage_ticks += ticks;
}

void update_face_scene()
{
    int ticks = take_ticks();
    advance_face_scene(ticks, song_position());
}

bool wash_out_step(int ticks)
{
    FaceState& f = g_face;
    if (f.fade_count >= WASH_OUT_TICKS)
        return false;
    // The phase is chosen before the ticks count, so a burst at the boundary runs the white phase over.
    if (f.fade_count < WASH_WHITE_TICKS) {
        for (int i = 0; i < ticks; ++i) {
            fade_step_toward(0, 255, flesh_palette(), f.shown);
            fade_step_toward(0, 255, flesh_palette(), f.shown);
        }
        set_palette_range(0, 255, flesh_palette());
    } else {
        for (int i = 0; i < ticks; ++i)
            fade_step_down(0, 255, f.shown);
        set_palette_range(0, 255, f.shown);
    }
    f.fade_count += ticks;
    return f.fade_count < WASH_OUT_TICKS;
}

void wash_out()
{
    FaceState& f = g_face;
    f.shown.fill(63);
    f.fade_count = 0;
    // Polls the ticks until the wash-out is done, pausing between polls so that the wait does not spin a core.
    while (wash_out_step(take_ticks()))
        pause_between_polls();
}

void face_frame()
{
    update_face_scene();
    int count = 0;
    project_object(scene3d().objects[0], count, opening_vertices());
    // Each frame clears and draws the whole picture: in a fast-forward only the last frame and those of
    // the last second before the moment are drawn.
    if (stage < FACE_END_STAGE && frame_unseen()) {
        render_scene_unseen(opening_vertices(), count);
        reset_draw_target();
        return;
    }
    set_draw_target(work_block);
    clear_target(0);
    render_scene(opening_vertices(), count);
    reset_draw_target();
    put_block(0, 0, work_block, BLOCK_OPAQUE);
}

void run_face_scene()
{
    enter_scene("face");
    reset_draw_target();
    clear_target(0);
    {
        FrameLockGuard lock;
        set_up_face_scene();
    }
    while (stage < FACE_END_STAGE)
        run_frame(face_frame);
    wash_out();
}
