#include "parts/rubber_scene.h"

#include "parts/cues.h"
#include "parts/opening_state.h"
#include "runtime/fast_forward.h"
#include "runtime/frame_pacing.h"
#include "runtime/random.h"
#include "runtime/scenes.h"
#include "runtime/show.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

namespace {

constexpr std::array<std::array<int, 3>, RUBBER_TRIANGLES> triangles_from_0()
{
    std::array<std::array<int, 3>, RUBBER_TRIANGLES> triangles{};
    for (int t = 0; t < RUBBER_TRIANGLES; ++t)
        for (int k = 0; k < 3; ++k)
            triangles[t][k] = RUBBER_TRIANGLES_FROM_1[t][k] - 1;
    return triangles;
}

// The mesh turns about this texel of the picture.
constexpr int MESH_CENTRE = 128;
// The centre bounces between these.
constexpr int BOUNCE_LEFT = 20, BOUNCE_RIGHT = 300, BOUNCE_TOP = 20, BOUNCE_BOTTOM = 179;
constexpr int LIGHTS_FIRST_ENTRY = 128;
constexpr float MESH_GROWTH = 0.02f;

RubberMotion g_motion;

// Palette slots of the scene: single entries of the voxel palette go dark over the picture's own.
Palette& lights_palette() { return opening_part().palette_slots[3]; }
Palette& picture_palette() { return opening_part().palette_slots[4]; }

int wrap_degrees(int angle)
{
    if (angle > 359)
        angle -= 360;
    if (angle < 0)
        angle += 360;
    return angle;
}

// An overshoot still owed moves the point one pixel further that way and shrinks by one.
void work_off(int& offset, int& position)
{
    if (offset < 0) {
        ++offset;
        ++position;
    } else if (offset > 0) {
        --offset;
        --position;
    }
}

// A point past an edge stays on it; the offset adds up how far it went.
void clamp_to_edges(int& offset, int& position, int last)
{
    if (position < 0) {
        offset -= position;
        position = 0;
    } else if (position > last) {
        offset -= position - last;
        position = last;
    }
}

void bounce(RubberMotion& m)
{
    if (m.pos_x < BOUNCE_LEFT) {
        m.vel_x = 1;
        m.spin = random_integer() % 3 + 2;
    } else if (m.pos_x > BOUNCE_RIGHT) {
        m.vel_x = -1;
        m.spin = -(random_integer() % 3 + 2);
    }
    if (m.pos_y < BOUNCE_TOP)
        m.vel_y = 1;
    else if (m.pos_y > BOUNCE_BOTTOM)
        m.vel_y = -1;
}

// Test k of the lights going out: the colour 128 + 2k goes dark; the last one also darkens those colours in
// the picture's palette, so that the fade that follows keeps them dark.
void put_light_out(int k)
{
    int entry = LIGHTS_FIRST_ENTRY + 2 * k;
    set_rgb(entry, 0, 0, 0, lights_palette());
    set_palette_range(entry, entry, lights_palette());
    if (k == RUBBER_LIGHTS - 1)
        for (int j = 0; j < RUBBER_LIGHTS; ++j)
            set_rgb(LIGHTS_FIRST_ENTRY + 2 * j, 0, 0, 0, picture_palette());
}

void rubber_tick(int song)
{
    RubberMotion& m = g_motion;
    if (song > RUBBER_WOBBLE_AFTER && m.wobble_mode == 0)
        m.wobble_mode = 1;
    if (song > RUBBER_MIRROR_AFTER && m.wobble_mode == 1)
        m.wobble_mode = 2;
    for (int k = 0; k < RUBBER_LIGHTS; ++k)
        if (song > RUBBER_LIGHTS_OUT[k] && m.lights_out == k) {
            put_light_out(k);
            ++m.lights_out;
        }
    if (song > RUBBER_FADE_AFTER) {
        m.mesh_scale += MESH_GROWTH;
        fade_step_down(0, 255, picture_palette());
        set_palette_range(0, 255, picture_palette());
    }
    advance_stage(song > RUBBER_END_AFTER, 7);
    ++stage_ticks;
    step_mesh();
}

}  // namespace

const std::array<std::array<int, 3>, RUBBER_TRIANGLES> RUBBER_TRIANGLE_POINTS = triangles_from_0();

RubberMotion& rubber_motion()
{
    return g_motion;
}

void step_mesh()
{
    RubberMotion& m = g_motion;
    m.angle = wrap_degrees(m.angle + m.spin);
    m.pos_x += m.vel_x;
    m.pos_y += m.vel_y;
    m.phase += m.wobble_mode == 1 ? 5 : 2;
    if (m.phase > 359)
        m.phase -= 360;

    const int cs = opening_tables().cosine_360[m.angle];
    const int sn = opening_tables().sine_360[m.angle];
    for (int i = 0; i < RUBBER_POINTS; ++i) {
        const RestPoint rest = RUBBER_REST_MESH[i];
        int dx = rest.x - MESH_CENTRE;
        int dy = rest.y - MESH_CENTRE;
        int k = m.phase + rest.y;
        if (k > 359)
            k -= 360;
        if (m.wobble_mode == 1)
            dx = (dx * (opening_tables().sine_360[k] / 2 + 256)) >> 8;
        else if (m.wobble_mode == 2)
            dx = (dx * opening_tables().sine_360[k]) >> 8;
        int tx = (dx * cs - sn * dy) >> 8;
        int ty = (dx * sn + dy * cs) >> 8;

        LivePoint& p = m.live[i];
        p.x = MESH_CENTRE + static_cast<int>(m.mesh_scale * static_cast<float>(tx));
        p.y = MESH_CENTRE + static_cast<int>(m.mesh_scale * static_cast<float>(ty));
        work_off(p.ox, p.x);
        work_off(p.oy, p.y);
        p.x += m.pos_x - MESH_CENTRE;
        p.y += m.pos_y - MESH_CENTRE;
        clamp_to_edges(p.ox, p.x, RUBBER_RIGHT);
        clamp_to_edges(p.oy, p.y, RUBBER_BOTTOM);
        m.screen[i].x = static_cast<int16_t>(p.x);
        m.screen[i].y = static_cast<int16_t>(p.y);
    }
    bounce(m);
}

// A picture that did not load leaves the mesh undrawn.
void draw_mesh()
{
    if (opening_part().pictures.arn == nullptr)
        return;
    const std::array<PolyVertex, RUBBER_POINTS>& screen = g_motion.screen;
    for (const std::array<int, 3>& t : RUBBER_TRIANGLE_POINTS)
        fill_textured_triangle({screen[t[0]], screen[t[1]], screen[t[2]]}, opening_part().pictures.arn);
}

void advance_rubber_picture(int ticks, int song)
{
    for (int i = 0; i < ticks; ++i)
        rubber_tick(song);
    if (song > RUBBER_SHOW_FADE_AFTER)
        set_palette_range(0, 255, picture_palette());
}

void update_rubber_picture()
{
    int ticks = take_ticks();
    advance_rubber_picture(ticks, song_position());
}

void start_rubber_picture_scene()
{
    // The motion starts from its start values in every run of the show (the lights, the wobble mode ...).
    g_motion = RubberMotion{};
    set_palette_range(0, 255, picture_palette());
    for (int i = 0; i < RUBBER_POINTS; ++i) {
        PolyVertex& v = g_motion.screen[i];
        v.x = static_cast<int16_t>(RUBBER_REST_MESH[i].x);
        v.y = static_cast<int16_t>(RUBBER_REST_MESH[i].y);
        v.u = RUBBER_REST_MESH[i].x;
        v.v = RUBBER_REST_MESH[i].y;
    }
    reset_draw_target();
    put_block(0, RUBBER_BOTTOM + 1, opening_part().pictures.crush, BLOCK_OPAQUE);
    set_draw_target(work_block);
    clear_target(0);
}

void rubber_picture_frame()
{
    update_rubber_picture();
    // Each frame clears and draws the whole picture (the strip below it stays from the start): in a
    // fast-forward only the last frame and those of the last second before the moment are drawn.
    if (stage < 7 && frame_unseen())
        return;
    clear_target(0);
    draw_mesh();
    copy_block_region(0, 0, RUBBER_RIGHT, RUBBER_BOTTOM, work_block, 0, 0, nullptr);
}

void run_rubber_picture_scene()
{
    enter_scene("rubber picture");
    {
        FrameLockGuard lock;
        start_rubber_picture_scene();
    }
    while (stage < 7)
        run_frame(rubber_picture_frame);
    reset_draw_target();
    clear_target(0);
}
