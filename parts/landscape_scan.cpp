// The landscape scan: a turning patch of terrain drawn into the terminal's display window.
#include "parts/landscape_scan.h"

#include "engine3d/raster.h"
#include "formats/pictures.h"
#include "parts/cues.h"
#include "parts/planet_scan_state.h"
#include "parts/terminal_screens.h"
#include "platform/show_constants.h"
#include "runtime/scenes.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "runtime/frame_pacing.h"
#include "toolkit/graphics.h"

#include <algorithm>
#include <cmath>

namespace {

// Carried from frame to frame and shared by all the functions here; start_landscape_scan puts it
// back to its initial values.
LandScanState g_land;

// Must stay equal to 1 shifted left by TURN_SHIFT, since build_land_grid removes the scale from x
// with that shift.
constexpr int TURN_ONE = 1024;  // the turn tables' 1.0
constexpr int TURN_SHIFT = 10;
constexpr int HEIGHT_LIFT = 2;  // screen rows per unit of height
// The sample window's corner turns back one step past these bounds.
constexpr int WANDER_LEFT = 10, WANDER_RIGHT = 300, WANDER_TOP = 30, WANDER_BOTTOM = 150;

// Values beyond 16 bits wrap round: 40000 becomes -25536.
int16_t to16(int value) { return static_cast<int16_t>(value); }

void land_pass(StagePass& pass, int song)
{
    LandScanState& s = g_land;
    // There is no return here: the rest of the pass still runs and the frame is still drawn, then
    // the loop in run_landscape_scan sees stage 1 and stops.
    if (song > LANDSCAPE_SCAN_END_AFTER) {
        stage_ticks = 0;
        stage = 1;
    }
    // A larger divisor flattens the grid. Over 400 ticks it goes from 1096 to 5096, and a depth of
    // 240 at angle 0 shrinks from 224 rows to 48.
    stage_window(pass, -1, 400, 401, [&](int n) { s.depth_div += 10 * n; });
    // Each tick takes 5 pixels off half the grid's width while the offset grows by 4, so the
    // centre moves only one pixel left and up. In 20 ticks the cell goes from 48 to 28 and the
    // centre from 180 to 160.
    stage_window(pass, 400, 420, 421, [&](int n) {
        s.cell_size = to16(s.cell_size - n);
        s.land_dx = to16(s.land_dx + 4 * n);
        s.land_dy = to16(s.land_dy + 4 * n);
    });
    if (stage_ticks == LAND_STOP_TICK) {
        s.map_vx = s.map_vy = 0;
        s.land_spin = to16(s.land_spin + 2);
    }
}

void draw_land_triangles()
{
    LandScanState& s = g_land;
    // Triangles are drawn in grid order without a depth sort, so later ones cover earlier ones.
    // The loop also widens min_y and max_y to the rows touched, which copy_changed_rows needs.
    for (const LandTriangle& t : s.triangles) {
        PolyTriangle corners{};
        const int16_t indices[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k) {
            const LandVertex& v = s.grid[indices[k]];
            PolyVertex& corner = corners[k];
            corner.x = to16(v.x + s.land_dx);
            corner.y = to16(v.y + s.land_dy);
            corner.shade = v.height;
            s.min_y = std::min(s.min_y, corner.y);
            s.max_y = std::max(s.max_y, corner.y);
        }
        fill_gouraud_triangle(corners);
    }
}

// Copies the rows drawn now or in the last frame, inside the terminal's window only.
void copy_changed_rows()
{
    LandScanState& s = g_land;
    reset_draw_target();
    // Rows used only by the last frame must be copied too, or its remains would stay on the
    // screen: 60..120 before and 70..130 now give 60..130, then clamped to the window.
    s.dirty_top = std::clamp<int16_t>(std::min(s.dirty_top, s.min_y), TERMINAL_TOP, TERMINAL_BOTTOM);
    s.dirty_bottom = std::clamp<int16_t>(std::max(s.dirty_bottom, s.max_y), TERMINAL_TOP, TERMINAL_BOTTOM);
    copy_block_region(TERMINAL_LEFT, s.dirty_top, TERMINAL_RIGHT, s.dirty_bottom, planet_scan().work,
                      TERMINAL_LEFT, s.dirty_top, nullptr);
    // Only this frame's own rows are kept, not the union and not clamped, because that is what the
    // next frame has to erase from the work block.
    s.dirty_top = s.min_y;
    s.dirty_bottom = s.max_y;
    // The angle indexes the 360-entry tables, so it must stay in 0..359: 359 + 3 gives 2. The
    // remainder of a negative sum is negative, hence the correction.
    s.land_angle = to16((s.land_angle + s.land_spin) % 360);
    if (s.land_angle < 0)
        s.land_angle = to16(s.land_angle + 360);
    // The bounds start crossed over, an empty range, so that the next frame's corners can widen
    // them.
    s.min_y = TERMINAL_BOTTOM;
    s.max_y = TERMINAL_TOP;
}

}  // namespace

LandScanState& land_scan() { return g_land; }

void build_land_tables()
{
    for (int i = 0; i < 360; ++i) {
        // The cast truncates towards zero, so 45 degrees gives 724 and 135 degrees gives -724.
        g_land.land_cosine[i] = static_cast<int>(TURN_ONE * std::cos(i * SHOW_PI / 180));
        g_land.land_sine[i] = static_cast<int>(TURN_ONE * std::sin(i * SHOW_PI / 180));
    }
}

void start_landscape_scan()
{
    // Every run of the show starts the scan from the same view (the full-screen program repeats the show).
    g_land = LandScanState{};
    // The reset has also emptied the tables. Left at zero, they would collapse the whole grid onto
    // its centre.
    build_land_tables();
    start_stage(0);
}

void wander_land_window()
{
    LandScanState& s = g_land;
    // The step comes before the test, so the corner goes one past a bound and then returns: 300,
    // 301, 300. At 301 the last of the ten samples is column 310, still inside the map's 320.
    s.map_x = to16(s.map_x + s.map_vx);
    s.map_y = to16(s.map_y + s.map_vy);
    if (s.map_x > WANDER_RIGHT)
        s.map_vx = -1;
    else if (s.map_x < WANDER_LEFT)
        s.map_vx = 1;
    if (s.map_y > WANDER_BOTTOM)
        s.map_vy = -1;
    else if (s.map_y < WANDER_TOP)
        s.map_vy = 1;
}

void build_land_grid(std::span<const uint8_t> height_map)
{
    LandScanState& s = g_land;
    // Sample offsets run from -half, so the patch turns about its middle; adding half back makes
    // the coordinates count from the corner again.
    const int half = (LAND_GRID * s.cell_size) >> 1;
    const int cs = s.land_cosine[s.land_angle], sn = s.land_sine[s.land_angle];
    for (int i = 0; i < LAND_GRID; ++i) {
        for (int j = 0; j < LAND_GRID; ++j) {
            const int l = -half + j * s.cell_size, h = -half + i * s.cell_size;
            const long sample = long(s.map_y + i) * LAND_MAP_WIDTH + s.map_x + j;
            // The column test stops a sample from running on into the neighbouring row; the other
            // two catch rows above or below the map. An empty map fails for every sample and gives
            // flat ground.
            const bool inside = s.map_x + j >= 0 && s.map_x + j < LAND_MAP_WIDTH && sample >= 0 &&
                                sample < static_cast<long>(height_map.size());
            LandVertex& v = s.grid[i * LAND_GRID + j];
            v.height = inside ? height_map[static_cast<size_t>(sample)] : 0;
            // At angle 0 with the starting values, the first sample has l = h = -240: x is 240 -
            // 240 = 0 and y is 240 - 224 = 16. depth_div must not be zero.
            v.x = to16(half + ((cs * l - sn * h) >> TURN_SHIFT));
            v.y = to16(half + (sn * l + cs * h) / s.depth_div);
        }
    }
    int t = 0;
    for (int i = 0; i < LAND_GRID - 1; ++i) {
        for (int j = 0; j < LAND_GRID - 1; ++j) {
            const int16_t d = to16(i * LAND_GRID + j);
            // Both triangles share the diagonal from d to the corner one row down and one column
            // right: the first cell gives 0, 10, 11 and 0, 1, 11.
            s.triangles[t++] = {d, to16(d + LAND_GRID), to16(d + LAND_GRID + 1)};
            s.triangles[t++] = {d, to16(d + 1), to16(d + LAND_GRID + 1)};
        }
    }
    // Lifted after the turn and the squash, so a height moves its point straight up the screen at
    // any angle: a height of 30 gives 60 rows.
    for (LandVertex& v : s.grid)
        v.y = to16(v.y - HEIGHT_LIFT * v.height);
}

void advance_landscape_scan(int ticks, int song)
{
    // The song position is read once by the caller, so every pass of the frame judges the cue by
    // the same value.
    run_stage_passes(ticks, [song](StagePass& pass) { land_pass(pass, song); });
}

void update_landscape_scan()
{
    const int ticks = take_ticks();
    advance_landscape_scan(ticks, song_position());
}

void landscape_scan_frame(std::span<const uint8_t> height_map)
{
    LandScanState& s = g_land;
    set_draw_target(planet_scan().work);
    set_color(0);
    // Erases the last frame's rows before anything new is drawn. The bar spans the full width
    // because triangles may reach beyond the terminal's window in the work block. On the first
    // frame the initial bounds clear it from the top down.
    fill_bar(0, s.dirty_top, SCREEN_WIDTH - 1, s.dirty_bottom);
    wander_land_window();
    update_landscape_scan();
    build_land_grid(height_map);
    draw_land_triangles();
    copy_changed_rows();
}

void run_landscape_scan()
{
    enter_scene("landscape scan");
    const BlockPtr map(load_cel("lands2.cel", planet_scan().palette));
    std::span<const uint8_t> height_map;
    // The span only borrows the pixels, so map must outlive the loop. If the picture fails to
    // load, the span stays empty and the scene runs with flat terrain.
    if (map != nullptr)
        height_map = {map->pixels(), static_cast<size_t>(map->width) * static_cast<size_t>(map->height)};
    // Called after the loading, so that ticks posted meanwhile are dropped and don't count as
    // scene time.
    start_landscape_scan();
    // Paced like every other scene: the wander and the turn move once a frame.
    while (stage == 0)
        run_frame([&] { landscape_scan_frame(height_map); });
}
