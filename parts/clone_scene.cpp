// The cloning scene: a figure built face by face, then the mission's end and the fade to silence.
#include "parts/clone_scene.h"

#include "engine3d/objects.h"
#include "engine3d/render.h"
#include "parts/cues.h"
#include "parts/opening_state.h"
#include "parts/planet_scan_state.h"
#include "platform/clock.h"
#include "platform/show_constants.h"
#include "runtime/fast_forward.h"
#include "runtime/frame_lock.h"
#include "runtime/frame_pacing.h"
#include "runtime/scenes.h"
#include "runtime/sound.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"
#include "toolkit/text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int CLONE_PALETTE_SLOT = 9;
constexpr double QUARTER_TURN = 1.570758;
// The camera's swing about the loaded position: one turn in 720 ticks.
constexpr double SWING_X = 45, SWING_Y = 10, SWING_Z = 35, RAISE_Y = 30;
constexpr int VOLUME_STEP = 4;  // per tick, on the 255 scale

Palette& clone_palette() { return opening_part().palette_slots[CLONE_PALETTE_SLOT]; }

uint8_t ramp_component(int weight, int i, double highlight)
{
    const double value = (weight * i) / 256 + highlight;
    return static_cast<uint8_t>(std::min(static_cast<int>(value), 63));
}

void project_figure(int32_t& count)
{
    count = project_scene(planet_vertices());
}

}  // namespace

void build_clone_palette(Palette& palette)
{
    for (int i = 0; i < 256; ++i) {
        const double highlight = 25.2 * std::pow(std::sin(i * QUARTER_TURN / 256) + 0.001, 60);
        palette[i * 3] = ramp_component(63, i, highlight);
        palette[i * 3 + 1] = ramp_component(40, i, highlight);
        palette[i * 3 + 2] = ramp_component(37, i, highlight);
    }
    set_rgb(0, 0, 0, 0, palette);
    set_rgb(255, 0, 48, 0, palette);
}

int32_t clone_face_limit(int32_t ticks, int32_t faces_listed)
{
    return std::clamp(ticks, 0, faces_listed);
}

void set_up_clone_scene()
{
    clear_scene();
    load_3ds("cman.3ds", planet_vertices());
    for (int i = 0; i < scene3d().object_count; ++i) {
        set_object_colour(i, 0);
        set_object_fill_mode(i, FILL_GOURAUD);
    }
    set_clip(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    build_clone_palette(clone_palette());
    set_palette_range(0, 255, clone_palette());
    set_two_sided(0);
    set_light_scale(CLONE_LIGHT_SCALE);
    set_draw_target(planet_scan().work);
    view_from_loaded_camera();
    // The ticks posted while the figure loaded are not dropped: they count at the first frame.
    stage_ticks = 0;
    stage = 0;
    set_text_color(CLONE_CAPTION_COLOUR);
}

void advance_clone_scene(int ticks, int song)
{
    if (song > CLONE_END_AFTER)
        stage = 1;
    const double theta = stage_ticks * SHOW_PI * (1.0 / 360);
    const Vec3& c = scene3d().camera.position;
    const float x = static_cast<float>(c.x + SWING_X * std::sin(theta));
    const float y = static_cast<float>(c.y + RAISE_Y + SWING_Y * std::sin(theta));
    const float z = static_cast<float>(c.z + SWING_Z * std::cos(theta));
    set_light(x, y, z);
    set_camera_position(x, y, z);
    update_camera();
    stage_ticks += ticks;
}

void update_clone_scene()
{
    const int ticks = take_ticks();
    advance_clone_scene(ticks, song_position());
}

void clone_frame()
{
    PlanetScanPart& p = planet_scan();
    int32_t count = 0;
    project_figure(count);
    update_clone_scene();
    const int32_t limit = clone_face_limit(stage_ticks, count);
    // Each frame clears and draws the whole picture: in a fast-forward only the last frame and those of
    // the last second before the moment are drawn.
    if (stage < 1 && frame_unseen()) {
        render_scene_unseen(planet_vertices(), limit);
        reset_draw_target();
        return;
    }
    set_draw_target(p.work);
    clear_target(0);
    render_scene(planet_vertices(), limit);
    print_text(0, 0, p.terminal_font, "Cloning Structure");
    reset_draw_target();
    put_block(0, 0, p.work, BLOCK_OPAQUE);
}

int faded_volume(int volume, int n)
{
    int scaled = volume * 255 / 100;
    if (scaled >= VOLUME_STEP)
        scaled = std::max(scaled - VOLUME_STEP * n, 0);
    return scaled * 100 / 255;
}

void clone_fade_step(int n, Palette& palette)
{
    SDISetVolume(faded_volume(SDIGetVolume(), n));
    for (int i = 0; i < n; ++i)
        fade_step_down(0, 255, palette);
    set_palette_range(0, 255, palette);
}

void end_clone_scene()
{
    reset_draw_target();
    clear_target(0);
    print_text(0, 0, planet_scan().terminal_font, "Mission Complete....");
    wait_ticks(CLONE_WAIT_TICKS);
    // The fade starts from the palette on show, the scene palette with its last values, in both programs:
    // the windowed program cannot read its display's palette back, so it is taken from its slot.
    Palette fading = clone_palette();
    reset_ticks();
    stage_ticks = 0;
    int total = 0;
    while (total < CLONE_FADE_TICKS) {
        const int n = take_ticks();
        // A poll without a tick changes nothing: the volume's round trip through the 255 scale would
        // otherwise lose a unit at every poll.
        if (n > 0) {
            total += n;
            clone_fade_step(n, fading);
        }
        pause_between_polls();
    }
}

void run_clone_scene()
{
    enter_scene("cloning");
    reset_draw_target();
    clear_target(0);
    {
        FrameLockGuard lock;
        set_up_clone_scene();
    }
    while (stage < 1)
        run_frame(clone_frame);
    end_clone_scene();
}
