// The ship fly-by: a voxel landscape under the ship, and the script that flies it.
#include "parts/ship_scene.h"

#include "engine3d/convert.h"
#include "engine3d/objects.h"
#include "engine3d/render.h"
#include "formats/gif.h"
#include "parts/cues.h"
#include "parts/planet_scan_state.h"
#include "platform/show_constants.h"
#include "runtime/fast_forward.h"
#include "runtime/frame_lock.h"
#include "runtime/frame_pacing.h"
#include "runtime/scenes.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Filled by build_ship_tables during the set-up, before the first frame needs it; draw_landscape
// rewrites horizon_row from the current altitude each time it runs.
ShipTables g_tables;
ShipState g_ship;

// The 1280-step tables turn with their own pi (platform/show_constants.h).
constexpr double ANGLE_1280_STEP = 0.0015625 * ANGLE_TABLE_PI;
// A table entry of 256 stands for 1.0, so a product with a cosine or sine carries eight fraction
// bits.
constexpr int TABLE_AMPLITUDE = 256;
constexpr int RECIPROCAL_NUMERATOR = 2024;
constexpr double PI = std::numbers::pi;
constexpr int HORIZON = 50;

constexpr uint8_t SKY_RED = 27, SKY_GREEN = 40, SKY_BLUE = 51;
constexpr float ORBIT_OUT_SCALE = 0.9f;  // the set-up brings the camera in eight times by this
constexpr int ORBIT_OUT_STEPS = 8;
constexpr float ORBIT_STEP = 0.0043631f;  // radians per tick per unit of orbit speed
constexpr float TURN_DEGREES = 0.5625f;   // the ship's bank about z per tick of a turn
constexpr float TURN_ORBIT = 0.0049085f;  // the camera follows the turn
constexpr int HEADING_STEP = 2;
constexpr int ACCELERATION = 10;
constexpr int ALTITUDE_STEP = 75;
constexpr int ALTITUDE_CEILING = 9000000;
constexpr int ALTITUDE_FLOOR = 5;
constexpr int SPEED_SHIFT_DIVISOR = 512;

// The script's actions for one tick.
struct Actions {
    bool orbit_minus = false, orbit_plus = false;
    bool turn_plus = false, turn_minus = false;
    bool accelerate = false;
    bool climb = false, descend = false;
};

// Open intervals of the script: lo < t < hi.
bool during(int t, int lo, int hi) { return lo < t && t < hi; }

// Turns the tick number into actions and also writes the two speeds in s directly, so it must run
// once per tick, before apply_actions. The intervals are open and may overlap: tick 602 itself
// belongs to none of those that start or end there.
Actions script_actions(int t, ShipState& s)
{
    Actions a;
    // Counted from tick 0, this is 220 descents of 75, which take the altitude from 30170 to
    // 13670.
    if (t < 220)
        a.descend = true;
    if (during(t, 220, 572))
        a.orbit_minus = true;
    if (during(t, 578, 602)) {
        // Stored before this tick's acceleration. Each tick gains 10 and loses 1 to the drag in
        // apply_actions, so from rest the 23 ticks 579 to 601 leave ship_speed at 207 and
        // cruise_speed at 198.
        s.cruise_speed = s.ship_speed;
        a.accelerate = true;
    }
    if (during(t, 602, 1222))
        a.turn_plus = true;
    // Restoring the speed each tick cancels the drag, which would otherwise bring the ship to a
    // stop. With a cruise speed of 198, the ship moves at 197 after that tick's drag.
    if (during(t, 622, 4732))
        s.ship_speed = s.cruise_speed;
    if (during(t, 1222, 1272)) {
        a.turn_minus = a.orbit_plus = a.descend = true;
    }
    if (during(t, 1272, 1472))
        a.turn_minus = a.orbit_plus = true;
    if (during(t, 1472, 1532))
        a.turn_minus = a.orbit_minus = a.climb = true;
    if (during(t, 1532, 1632))
        a.turn_minus = true;
    if (during(t, 2132, 2432))
        a.turn_minus = a.orbit_plus = true;
    if (during(t, 2432, 2532))
        a.orbit_plus = true;
    if (during(t, 2532, 2732))
        a.turn_plus = a.orbit_minus = true;
    return a;
}

// Turns the ship about its own position and keeps three angles in step: 0.5625 degrees for the
// model equals two of the 1280 heading steps, while the camera orbits by half as much. Change one
// constant and the model no longer points along its flight path. The heading runs opposite to the
// model's rotation, hence the minus sign.
void turn_ship(int direction)
{
    Object3D& ship = scene3d().objects[0];
    rotate_object(ship, planet_vertices(), 0, 0, direction * TURN_DEGREES, ship.position.x, ship.position.y,
                  ship.position.z);
    orbit_camera(direction * TURN_ORBIT, 1);
    g_ship.ship_heading -= direction * HEADING_STEP;
    // One correction is enough, because a turn moves the heading by only two steps; the result
    // must stay a valid index into the 1280-step tables.
    if (g_ship.ship_heading < 0)
        g_ship.ship_heading += SHIP_ANGLES;
    if (g_ship.ship_heading >= SHIP_ANGLES)
        g_ship.ship_heading -= SHIP_ANGLES;
}

// Performs one tick. Turning and speed come before the move, so the ship already travels with its
// new heading and speed. Where both directions of a pair are set, the first one tested wins.
void apply_actions(const Actions& a)
{
    ShipState& s = g_ship;
    if (a.orbit_minus)
        orbit_camera(-s.orbit_speed * ORBIT_STEP, 1);
    else if (a.orbit_plus)
        orbit_camera(s.orbit_speed * ORBIT_STEP, 1);
    if (a.turn_plus)
        turn_ship(+1);
    else if (a.turn_minus)
        turn_ship(-1);
    if (a.accelerate)
        s.ship_speed += ACCELERATION;
    // Drag pulls the speed one unit toward zero from either side and leaves zero alone.
    if (s.ship_speed > 0)
        --s.ship_speed;
    else if (s.ship_speed < 0)
        ++s.ship_speed;
    if (a.climb) {
        if (s.altitude < ALTITUDE_CEILING)
            s.altitude += ALTITUDE_STEP;
    } else if (a.descend) {
        if (s.altitude > ALTITUDE_FLOOR)
            s.altitude -= ALTITUDE_STEP;
    }
    // Position units are 1/256 of a map cell. At speed 197 along an axis, 256 * 197 / 512 gives 98
    // units, a little over a third of a cell per tick; the division truncates toward zero.
    s.ship_x += g_tables.cosine_1280[s.ship_heading] * s.ship_speed / SPEED_SHIFT_DIVISOR;
    s.ship_y += g_tables.sine_1280[s.ship_heading] * s.ship_speed / SPEED_SHIFT_DIVISOR;
}

// Copies a map picture into a 256 x 256 map; a smaller picture leaves the rest 0.
void take_map(const Block* picture, std::vector<uint8_t>& map)
{
    // Clearing first means that a picture that failed to load gives a map of zeros instead of the
    // previous contents.
    std::fill(map.begin(), map.end(), 0);
    if (picture == nullptr)
        return;
    const size_t pixels = static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height);
    // The pixels are copied as one run, not row by row, so map rows line up with picture rows only
    // when the picture is 256 wide.
    std::copy_n(picture->pixels(), std::min(pixels, map.size()), map.begin());
}

// Fills rows from..to (from >= to) of screen columns x and x + 1 with one colour.
inline void fill_column(uint8_t* pixels, int x, int from, int to, uint8_t colour)
{
    for (int row = from; row >= to; --row) {
        uint8_t* at = pixels + row * SCREEN_WIDTH + x;
        at[0] = colour;
        at[1] = colour;
    }
}

// The caller holds the frame lock. The maps are copied out of the pictures, so both blocks can go
// when this returns.
void set_up_ship_scene_unlocked()
{
    PlanetScanPart& p = planet_scan();
    ShipState& s = g_ship;
    reset_draw_target();
    clear_target(0);
    const BlockPtr heights(load_gif("h256.gif", p.palette));
    const BlockPtr colours(load_gif("g256.gif", p.palette));
    take_map(heights.get(), s.height_map);
    take_map(colours.get(), s.colour_map);
    // Set after both pictures were loaded with this same palette, so that neither load can replace
    // the sky colour.
    set_rgb(SHIP_SKY_COLOUR, SKY_RED, SKY_GREEN, SKY_BLUE, p.palette);
    set_palette_range(0, 255, p.palette);
    reset_draw_target();
    clear_target(SHIP_SKY_COLOUR);

    s.altitude = 30170;
    build_ship_tables();
    s.ship_x = s.ship_y = 25600;
    s.view_angle = 0;
    s.ship_heading = 640;
    s.ship_speed = s.cruise_speed = 0;

    clear_scene();
    load_3ds("ship2.3ds", planet_vertices());
    for (int i = 0; i < scene3d().object_count; ++i) {
        set_object_colour(i, 0);
        set_object_fill_mode(i, FILL_TEXTURE_GOURAUD);
    }
    set_two_sided(0);
    s.shade_table = read_shade_table_file();
    if (!s.shade_table.empty())
        set_shade_table(s.shade_table.data());
    load_face_texcoords("face.txt", 0);
    set_light(200, 200, 600);
    // Eight steps of 0.9 leave about 0.43 of the camera's horizontal distance from its target; its
    // height is unchanged.
    for (int i = 0; i < ORBIT_OUT_STEPS; ++i)
        orbit_camera(0, ORBIT_OUT_SCALE);
    start_stage(0);
    s.orbit_speed = 5.0f;
}

}  // namespace

ShipTables& ship_tables() { return g_tables; }
ShipState& ship_state() { return g_ship; }

void build_ship_tables()
{
    ShipTables& t = g_tables;
    for (int i = 0; i < SHIP_ANGLES; ++i) {
        t.cosine_1280[i] = static_cast<int>(TABLE_AMPLITUDE * std::cos(i * ANGLE_1280_STEP));
        t.sine_1280[i] = static_cast<int>(TABLE_AMPLITUDE * std::sin(i * ANGLE_1280_STEP));
        // The distance from near to far is split into equal whole-number steps, so each ray
        // advances by simple addition.
        t.ray_step_x[i] = (t.cosine_1280[i] * SHIP_FAR - t.cosine_1280[i] * SHIP_NEAR) / SHIP_STEPS;
        t.ray_step_y[i] = (t.sine_1280[i] * SHIP_FAR - t.sine_1280[i] * SHIP_NEAR) / SHIP_STEPS;
    }
    // The k + 1 avoids a division by zero and makes the entries fall with distance: 2024, 1012,
    // 674 and so on.
    for (int k = 0; k < SHIP_RECIPROCALS; ++k)
        t.reciprocal_1024[k] = RECIPROCAL_NUMERATOR / (k + 1);
}

// Rotates the camera about its target in the x-y plane and scales that offset; z is not touched. A
// scale of 1 is a pure orbit, and an angle of 0 a pure move in or out.
void orbit_camera(float angle, float scale)
{
    LoadedCamera& camera = scene3d().camera;
    const double c = std::cos(angle), s = std::sin(angle);
    const double dx = camera.position.x - camera.target.x;
    const double dy = camera.position.y - camera.target.y;
    camera.position.x = static_cast<float>(camera.target.x + (dx * c - dy * s) * scale);
    camera.position.y = static_cast<float>(camera.target.y + (dx * s + dy * c) * scale);
}

void update_view()
{
    ShipState& s = g_ship;
    const LoadedCamera& camera = scene3d().camera;
    // Cutting to 16 bits wraps the position at 65536 units, exactly the 256 cells of 256 units
    // that the map spans.
    s.map_x = static_cast<int16_t>(s.ship_x - truncate_to_int(camera.position.x));
    s.map_y = static_cast<int16_t>(s.ship_y - truncate_to_int(camera.position.y));
    const double dx = camera.position.x - camera.target.x;
    const double dy = camera.position.y - camera.target.y;
    double phi = 0;
    if (!(dy == 0 && dx >= 0)) {
        phi = std::atan2(dx, -dy) * 640.0 / PI;
        if (phi < 0)
            phi += SHIP_ANGLES;
    }
    // A camera offset of (-1, 0) gives phi -320, wrapped to 960, and so view angle 320. The
    // remainder turns the 1280 that comes from phi 0 into index 0.
    s.view_angle = truncate_to_int(SHIP_ANGLES - phi) % SHIP_ANGLES;
}

void advance_ship_scene(int ticks, int song)
{
    ShipState& s = g_ship;
    // The script follows the ticks posted: a frame that took no tick makes no pass (only the music's cue
    // is read). Frames come 70 times a second, ticks 64: an idle pass per tick-less frame would move the
    // script on 70 times a second and bring its end some 9 % early against the music.
    if (ticks <= 0) {
        if (song > SHIP_END_AFTER)
            stage = 1;
        return;
    }
    for (int i = 0; i < ticks; ++i) {
        // Once the music has passed the end cue, one more tick is performed and the rest of the
        // batch is dropped.
        const bool last = song > SHIP_END_AFTER;
        if (last)
            stage = 1;
        apply_actions(script_actions(stage_ticks, s));
        ++stage_ticks;
        if (last)
            break;
    }
}

void update_ship_scene()
{
    const int ticks = take_ticks();
    advance_ship_scene(ticks, song_position());
}

// Casts one ray per pair of screen columns over the height map, from near to far, and draws upward
// only what rises above the ground already drawn.
void draw_landscape()
{
    const ShipTables& t = g_tables;
    ShipState& s = g_ship;
    // Starts half the fan to one side of view_angle; with two angle steps per column, the middle
    // column looks along view_angle.
    int a = s.view_angle - SHIP_COLUMNS;
    if (a < 0)
        a += SHIP_ANGLES;
    reset_draw_target();
    set_draw_target(planet_scan().work);
    uint8_t* pixels = planet_scan().work->pixels();

    std::array<int, SHIP_STEPS> horizon{};
    // The screen row of ground of height 0 at step k, which nears row 50 with distance. At
    // altitude 13670 a reciprocal of 20 gives 273400 >> 12 = 66, so row 116. The product needs 64
    // bits, since high altitudes would overflow 32.
    for (int k = 0; k < SHIP_STEPS; ++k)
        horizon[k] = static_cast<int>((int64_t{t.reciprocal_1024[k]} * s.altitude) >> 12) + HORIZON;
    g_tables.horizon_row = horizon;

    const uint8_t* heights = s.height_map.data();
    const uint8_t* colours = s.colour_map.data();
    for (int col = 0; col < SHIP_COLUMNS; ++col) {
        // Unsigned 16-bit coordinates make the map repeat at its edges without a test; negative
        // steps work too, as additions modulo 65536.
        uint16_t x = static_cast<uint16_t>(t.cosine_1280[a] * SHIP_NEAR + s.map_x);
        uint16_t y = static_cast<uint16_t>(t.sine_1280[a] * SHIP_NEAR + s.map_y);
        const uint16_t step_x = static_cast<uint16_t>(t.ray_step_x[a]);
        const uint16_t step_y = static_cast<uint16_t>(t.ray_step_y[a]);
        a = (a + 2) % SHIP_ANGLES;
        const int screen_x = 2 * col;
        int top = SCREEN_HEIGHT - 1;
        for (int k = 1; k < SHIP_STEPS; ++k) {
            const int texel = (y >> 8) * SHIP_MAP_SIZE + (x >> 8);
            const uint8_t colour = colours[texel];
            const int height = heights[texel];
            x = static_cast<uint16_t>(x + step_x);
            y = static_cast<uint16_t>(y + step_y);
            // Height lifts the point by an amount that shrinks with distance: height 128 with
            // reciprocal 20 lifts it 80 rows.
            int row = horizon[k] - ((height * t.reciprocal_1024[k]) >> 5);
            // Ground at or below top is hidden by nearer ground. With top 150 and row 120, rows
            // 150 to 121 are filled, and row 120 is left to the next visible step or to the sky.
            if (row < top) {
                row = std::max(row, 0);
                fill_column(pixels, screen_x, top, row + 1, colour);
                top = row;
            }
        }
        fill_column(pixels, screen_x, top, 0, SHIP_SKY_COLOUR);
    }
}

void ship_frame()
{
    PlanetScanPart& p = planet_scan();
    // Taken before the ticks are performed, so the landscape's position and direction are those
    // from the start of the frame, while the altitude and the ship's camera are already advanced.
    update_view();
    update_ship_scene();
    // Each frame draws the whole landscape, ground to sky in every column, and the ship over it: in a
    // fast-forward only the last frame and those of the last second before the moment are drawn.
    if (stage == 0 && frame_unseen()) {
        look_from_loaded_camera();
        render_scene_unseen(planet_vertices(), project_scene(planet_vertices()));
        reset_draw_target();
        return;
    }
    // Must come before the ship, which is drawn over it into the same work block.
    draw_landscape();
    look_from_loaded_camera();
    const int32_t count = project_scene(planet_vertices());
    set_draw_target(p.work);
    render_scene(planet_vertices(), count);
    reset_draw_target();
    copy_block_region(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, p.work, 0, 0, nullptr);
}

void set_up_ship_scene()
{
    FrameLockGuard lock;
    set_up_ship_scene_unlocked();
}

void run_ship_scene()
{
    enter_scene("ship fly-by");
    set_up_ship_scene();
    // The windowed program of its day slept 32 ms after each frame; the show's frame pacing stands in.
    while (stage == 0)
        run_frame(ship_frame);
    // The shade table in use was set from g_ship.shade_table, so the part's own table, or none, is
    // put back before that vector is released. Swapping with an empty vector gives up the storage,
    // which clear() would keep.
    set_shade_table(planet_scan().shade_table.empty() ? nullptr : planet_scan().shade_table.data());
    std::vector<uint8_t>().swap(g_ship.shade_table);
}
