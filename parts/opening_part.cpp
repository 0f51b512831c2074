// The opening part: set-up, the title scene, the logo scene, the later scenes and the tear-down.
#include "parts/opening_part.h"

#include "engine3d/objects.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "formats/gif.h"
#include "formats/tables.h"
#include "parts/cues.h"
#include "parts/face_scene.h"
#include "parts/ice_scene.h"
#include "parts/opening_state.h"
#include "parts/rubber_scene.h"
#include "parts/trails_scene.h"
#include "parts/voxel_scene.h"
#include "platform/music.h"
#include "platform/show_constants.h"
#include "runtime/frame_pacing.h"
#include "runtime/scenes.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "vktbase/vktbase.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int TITLE_OBJECTS = 4;

// Title scene: each object flies in 342 units along -z in its own window while it turns nearly a full
// turn about z; then all four spin while "presents" shows under them and slot 0 fades out.
constexpr float TITLE_TURN_PER_TICK = 3.1304f;  // degrees
constexpr float TITLE_FLIGHT_PER_TICK = 3.0f;
constexpr int TITLE_FIRST_FLIGHT = 460;  // object i flies while 460 + 230i < stage_ticks < 575 + 230i
constexpr int TITLE_FLIGHT_GAP = 230;
constexpr int TITLE_FLIGHT_TICKS = 115;
constexpr int16_t PRESENTS_X = 28;
constexpr int16_t PRESENTS_Y = 164;
constexpr int TITLE_FADE_LAST_ENTRY = 128;

// Logo scene: the logo rises, then rises slowly while it tilts back.
constexpr float LOGO_RISE_PER_TICK = 1.26f;
constexpr float LOGO_SLOW_RISE_PER_TICK = 0.117f;
constexpr float LOGO_TILT_PER_TICK = -0.3193f;  // degrees about x
constexpr uint8_t FLASH_WHITE = 63;
constexpr int ZOOM_SPEED_STEP = 4;
constexpr int ZOOM_FIRST_TICK = 64;  // the zoom is drawn while 64 < stage_ticks < 202
constexpr int ZOOM_LAST_TICK = 202;

// The sky colour of the voxel landscape, entry 255 of slot 3.
constexpr uint8_t SKY_RED = 27;
constexpr uint8_t SKY_GREEN = 40;
constexpr uint8_t SKY_BLUE = 51;


// The colour table of "voxel.lzw", which is never shown.
Palette g_voxel_palette{};


void free_picture(OwnedBlock& picture)
{
    picture.reset();
}

void load_pictures()
{
    OpeningPictures& p = opening_part().pictures;
    std::array<Palette, PALETTE_SLOTS>& slots = opening_part().palette_slots;
    p.presents = load_gif("presents.gif", slots[0]);
    p.kesrend = load_gif("kesrend.gif", slots[2]);
    p.h256 = load_gif("h256.gif", slots[3]);
    p.g256 = load_gif("g256.gif", slots[3]);
    set_rgb(255, SKY_RED, SKY_GREEN, SKY_BLUE, slots[3]);
    p.arn = load_gif("arn.gif", slots[5]);
    p.crush = load_gif("crush.gif", slots[4]);
    p.mo = load_gif("mo.gif", slots[7]);
    p.yocheck = load_gif("yocheck.gif", slots[7]);
    p.winter = load_gif("winter.gif", slots[9]);
    p.green = load_gif("green.gif", slots[1]);
    p.yellow = load_gif("yellow.gif", slots[7]);
    p.ice = load_gif("ice.gif", slots[8]);
}

void load_run_length_pictures()
{
    std::array<std::vector<uint8_t>, RUN_LENGTH_PICTURES>& pictures = opening_part().run_length_pictures;
    for (int i = 0; i < RUN_LENGTH_PICTURES; ++i)
        pictures[i] = load_member(RUN_LENGTH_PICTURE_NAMES[i]).value_or(std::vector<uint8_t>{});
}

Object3D& object(int index) { return scene3d().objects[index]; }

// Turns an object about z (degrees) around its own position.
void spin_about_z(int index, float degrees)
{
    Object3D& o = object(index);
    rotate_object(o, opening_vertices(), 0, 0, degrees, o.position.x, o.position.y, o.position.z);
}

// Projects objects first..last into the draw list and renders them into the work block over black. A
// scene file without objects leaves the block black.
void draw_objects_into_work_block(int first, int last)
{
    view_from_loaded_camera();
    int32_t count = 0;
    for (int i = std::max(first, 0); i <= last; ++i)
        project_object(object(i), count, opening_vertices());
    set_draw_target(work_block);
    clear_target(0);
    render_scene(opening_vertices(), count);
}

void show_work_block()
{
    reset_draw_target();
    put_block(0, 0, work_block, BLOCK_OPAQUE);
}

void fly_in(int index, int n)
{
    move_object(object(index), opening_vertices(), 0, 0, -TITLE_FLIGHT_PER_TICK * n);
    spin_about_z(index, n * TITLE_TURN_PER_TICK);
}

void spin_title(int n)
{
    for (int i = 0; i < TITLE_OBJECTS; ++i)
        spin_about_z(i, n * TITLE_TURN_PER_TICK);
}

void put_presents() { put_block(PRESENTS_X, PRESENTS_Y, opening_part().pictures.presents, BLOCK_OPAQUE); }

// The white flash: the picture is drawn straight onto the screen in an all-white slot 1, whose own
// colours then come back over 64 ticks.
void flash_to_picture()
{
    reset_draw_target();
    for (int i = 0; i < 256; ++i)
        set_rgb(i, FLASH_WHITE, FLASH_WHITE, FLASH_WHITE, opening_part().palette_slots[1]);
    set_palette_range(0, 255, opening_part().palette_slots[1]);
    set_clip(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    put_block(0, 0, opening_part().pictures.kesrend, BLOCK_OPAQUE);
}

void draw_zoom()
{
    // Coordinates are 16-bit: past a zoom of 32448 the right edge wraps below the left one and the call
    // draws nothing, so the last drawn frame stays.
    reset_draw_target();
    const int zoom = opening_part().zoom;
    put_block_scaled(static_cast<int16_t>(-zoom), static_cast<int16_t>(-zoom),
                     static_cast<int16_t>(SCREEN_WIDTH - 1 + zoom), static_cast<int16_t>(SCREEN_HEIGHT - 1 + zoom),
                     opening_part().pictures.kesrend, BLOCK_OPAQUE);
}

}  // namespace

void set_up_opening_part()
{
    FrameLockGuard lock;
    alloc_edge_tables(SCREEN_HEIGHT);
    set_two_sided(0);
    load_pictures();
    load_run_length_pictures();
    set_texture(0, opening_part().pictures.green);
    set_texture(1, opening_part().pictures.yellow);
    set_texture(2, opening_part().pictures.ice);
    load_shade_table_picture("green.lzw");
    allocate_opening_vertices();
    load_3ds("dovaopen.3ds", opening_vertices());
    load_face_texcoords("title.dat", 0);
    build_opening_tables();
    // The voxel landscape's fog table is built with its tables; its colour table is never shown.
    opening_part().pictures.voxel = load_gif("voxel.lzw", g_voxel_palette);
    set_palette_range(0, 255, opening_part().palette_slots[0]);
    for (int i = 0; i < TITLE_OBJECTS; ++i) {
        set_object_colour(i, 0);
        set_object_fill_mode(i, FILL_FLAT);
    }
    reset_draw_target();
    if (windowed())
        start_sound();
    start_stage(1);
}

void update_title_scene()
{
    run_stage_passes(take_ticks(), [](StagePass& pass) {
        const int found = stage;
        if (stage == 1) {
            for (int i = 0; i < TITLE_OBJECTS; ++i) {
                const int lo = TITLE_FIRST_FLIGHT + i * TITLE_FLIGHT_GAP;
                const int hi = lo + TITLE_FLIGHT_TICKS;
                stage_window(pass, lo, hi, hi, [i](int n) { fly_in(i, n); });
            }
        } else if (stage == 2) {
            stage_window(pass, 0, 230, 231, [](int n) {
                spin_title(n);
                put_presents();
            });
            stage_window(pass, 230, 294, 295, [](int n) {
                spin_title(n);
                for (int i = 0; i < n; ++i)
                    fade_step_down(0, TITLE_FADE_LAST_ENTRY, opening_part().palette_slots[0]);
                set_palette_range(0, TITLE_FADE_LAST_ENTRY, opening_part().palette_slots[0]);
                put_presents();
            });
        }
        advance_stage(AMPGETPATTERN() > TITLE_SPIN_AFTER_ORDER, 2);
        if (found == 2)
            advance_stage(song_position() > LOGO_RISE_AFTER, 3);
    });
}

void draw_title_frame()
{
    draw_objects_into_work_block(0, scene3d().object_count - 1);
    update_title_scene();
    show_work_block();
}

void run_title_scene()
{
    enter_scene("title");
    while (stage < 3)
        run_frame(draw_title_frame);
}

void change_to_logo_scene()
{
    clear_scene();
    reset_draw_target();
    clear_target(0);
    FrameLockGuard lock;
    load_3ds("kes.3ds", opening_vertices());
    set_object_colour(0, 0);
    set_object_fill_mode(0, FILL_TEXTURE_GOURAUD);
    set_palette_range(0, 255, opening_part().palette_slots[1]);
    move_object(object(0), opening_vertices(), 0, -160, -50);
    // The zoom starts anew in every run of the show.
    opening_part().zoom = 0;
    opening_part().zoom_speed = 1;
}

void update_logo_scene()
{
    run_stage_passes(take_ticks(), [](StagePass& pass) {
        const int found = stage;
        if (stage == 3) {
            stage_window(pass, 0, 230, 231, [](int n) {
                move_object(object(0), opening_vertices(), 0, n * LOGO_RISE_PER_TICK, 0);
            });
            stage_window(pass, 230, 460, 461, [](int n) {
                Object3D& logo = object(0);
                move_object(logo, opening_vertices(), 0, n * LOGO_SLOW_RISE_PER_TICK, 0);
                rotate_object(logo, opening_vertices(), n * LOGO_TILT_PER_TICK, 0, 0, logo.position.x,
                              logo.position.y, logo.position.z);
            });
        } else if (stage == 4) {
            stage_window(pass, 0, 64, 65, [](int n) {
                for (int i = 0; i < n; ++i)
                    fade_step_toward(0, 255, opening_part().palette_slots[1], opening_part().palette_slots[2]);
                set_palette_range(0, 255, opening_part().palette_slots[1]);
            });
            stage_window(pass, 64, 202, 203, [](int n) {
                OpeningPart& part = opening_part();
                for (int i = 0; i < n; ++i) {
                    part.zoom += part.zoom_speed;
                    part.zoom_speed += ZOOM_SPEED_STEP;
                }
            });
        }
        if (found == 3 && song_position() > LOGO_FLASH_AFTER && advance_stage(true, 4)) {
            flash_to_picture();
            // The flash counts as a busy pass that uses one tick.
            pass.busy = true;
            ++stage_ticks;
            --pass.ticks;
        }
        if (found == 4)
            advance_stage(AMPGETPATTERN() > LOGO_END_AFTER_ORDER, 5);
    });
}

void draw_logo_frame()
{
    const int last = scene3d().object_count - 1;
    if (stage < 4)
        draw_objects_into_work_block(last, last);
    update_logo_scene();
    if (stage < 4)
        show_work_block();
    if (stage == 4 && stage_ticks > ZOOM_FIRST_TICK && stage_ticks < ZOOM_LAST_TICK)
        draw_zoom();
}

void run_logo_scene()
{
    enter_scene("logo");
    while (stage < 5)
        run_frame(draw_logo_frame);
}

void tear_down_opening_part()
{
    OpeningPictures& p = opening_part().pictures;
    free_picture(p.presents);
    free_picture(p.kesrend);
    free_shade_table_picture();
    if (windowed()) {
        free_picture(p.voxel);  // the windowed program has no voxel landscape
    } else {
        run_voxel_scene();
        free_picture(p.voxel);
    }
    free_picture(p.h256);
    free_picture(p.g256);
    if (!windowed())
        VKTSYSTEMFSSetVGA(SCREEN_WIDTH, SCREEN_HEIGHT);
    run_rubber_picture_scene();
    free_picture(p.arn);
    free_picture(p.crush);
    run_trails_scene();
    free_picture(p.mo);
    free_picture(p.yocheck);
    run_ice_scene();
    run_face_scene();
    free_picture(p.winter);

    FrameLockGuard lock;
    release_opening_part();
}

void release_opening_part()
{
    OpeningPart& part = opening_part();
    for (std::vector<uint8_t>& picture : part.run_length_pictures)
        std::vector<uint8_t>().swap(picture);
    for (int slot = 0; slot < 3; ++slot)
        set_texture(slot, nullptr);
    free_shade_table_picture();
    part.pictures = {};
    free_edge_tables();
    free_opening_vertices();
}

void run_opening_part()
{
    set_up_opening_part();
    run_title_scene();
    change_to_logo_scene();
    run_logo_scene();
    tear_down_opening_part();
}
