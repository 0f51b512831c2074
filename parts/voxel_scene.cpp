// The voxel landscape: its course script, the camera's moves and the column renderer.
#include "parts/voxel_scene.h"

#include "parts/cues.h"
#include "parts/opening_state.h"
#include "platform/clock.h"
#include "runtime/scenes.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "vktbase/vktbase.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

VoxelState g_voxel;

constexpr int ROW_BYTES = 80;
constexpr int BOTTOM_ROW = 199;
constexpr int HORIZON = 50;
constexpr int FIELD_OF_VIEW = 320;  // angle units across the 80 columns: a quarter turn
constexpr int MAP_CELLS = 256 * 256;
constexpr int FOG_ROW_BYTES = 256;
// draw_column reads the first of the four rows that belong to a depth step.
constexpr int FOG_ROWS_PER_STEP = 4;
constexpr uint8_t SKY_RED = 27, SKY_GREEN = 40, SKY_BLUE = 51;

// Camera limits and steps.
constexpr int TURN_STEP = 7;
constexpr int16_t BANK_STEP = 4;
constexpr int16_t BANK_RETURN = 8;
constexpr int16_t BANK_LIMIT = 128;
constexpr int SPEED_STEP = 3;
constexpr int SPEED_LIMIT = 120;
constexpr int32_t ALTITUDE_STEP = 300;
constexpr int32_t ALTITUDE_CEILING = 9000000;
constexpr int32_t ALTITUDE_FLOOR = 5;

// The VGA's registers.
constexpr uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr uint16_t MISC_OUTPUT = 0x3C2;
constexpr uint16_t CRTC_INDEX = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t ATTRIBUTE = 0x3C0;
constexpr uint16_t INPUT_STATUS = 0x3DA;
constexpr uint8_t RETRACE = 0x08;

const VoxelFlight START_OF_PROGRAM{};

// Filled by draw_voxel_page before its columns are drawn: for each depth step, the row where
// ground of height 0 appears without tilt.
std::array<int, VOXEL_STEPS> horizon_row{};

// The three maps the renderer samples, each whole: a map picture smaller than its table is read as if
// padded with colour 0.
struct VoxelMaps {
    const uint8_t* height = nullptr;
    const uint8_t* colour = nullptr;
    const uint8_t* fog = nullptr;
    std::vector<uint8_t> padding[3];
};
VoxelMaps g_maps;

// Returns the picture's own pixels when there are enough of them, so the pointer lasts no longer
// than the picture, and take_maps must run again after a reload. Otherwise the bytes are copied
// flat into zeroed padding; rows narrower than 256 are not spread out to the table's width.
const uint8_t* whole_table(const Block* picture, size_t bytes, std::vector<uint8_t>& padding)
{
    size_t have = picture ? static_cast<size_t>(picture->width) * picture->height : 0;
    if (picture && picture->width > 0 && have >= bytes)
        return picture->pixels();
    padding.assign(bytes, 0);
    if (picture && picture->width > 0 && picture->height > 0)
        std::memcpy(padding.data(), picture->pixels(), have);
    return padding.data();
}

void take_maps()
{
    const OpeningPictures& p = opening_part().pictures;
    g_maps.height = whole_table(p.h256, MAP_CELLS, g_maps.padding[0]);
    g_maps.colour = whole_table(p.g256, MAP_CELLS, g_maps.padding[1]);
    g_maps.fog = whole_table(p.voxel, static_cast<size_t>(FOG_ROW_BYTES) * FOG_ROWS_PER_STEP * VOXEL_STEPS,
                             g_maps.padding[2]);
}

// C++ keeps the sign of a remainder, so the second modulo is needed: -7 becomes 1273, a valid
// table index.
int wrap_angle(int a) { return ((a % ANGLES_1280) + ANGLES_1280) % ANGLES_1280; }

// ---- The course ----

// The flags of one tick at stage time t, and the per-tick actions of their windows (bounds exclusive).
void step_course(int t)
{
    // The flags are cleared first and the bounds are exclusive, so a tick that falls right on a
    // bound, such as t = 65 or 340, leaves no flag set.
    g_voxel.course = CourseFlags{};
    CourseFlags& f = g_voxel.course;
    auto in = [t](int lo, int hi) { return lo < t && t < hi; };
    if (in(0, 65)) {
        f.accelerate = f.descend = true;
    } else if (in(65, 340)) {
        f.accelerate = f.turn_right = true;
    } else if (in(340, 540)) {
        f.accelerate = true;
    } else if (in(540, 840)) {
        f.accelerate = f.turn_left = true;
    } else if (in(840, 1040)) {
        f.decelerate = true;
    } else if (in(1040, 1240)) {
        f.decelerate = f.turn_right = true;
    } else if (in(1240, 1440)) {
        f.turn_right = true;
    } else if (in(1440, 1456)) {
        f.turn_right = f.accelerate = true;
        f.descend = t < 1450;
        ++g_voxel.flight.pivot_distance;
    } else if (in(1456, 1658)) {
        f.turn_right = f.accelerate = true;
    } else if (in(1658, 1858)) {
        f.turn_left = f.accelerate = true;
    } else if (in(1858, 1948)) {
        f.accelerate = true;
    } else if (in(1948, 2048)) {
        f.climb = true;
    } else if (in(2048, 2152)) {
        // The fade alters slot 3 itself, and start_voxel_scene shows that slot as it stands, so it
        // must be refilled before another run.
        fade_step_down(0, 255, opening_part().palette_slots[3]);
        set_palette_range(0, 255, opening_part().palette_slots[3]);
    }
}

// Turns the camera and its heading by `angle` (negative: to the left) about the point pivot_distance
// cells ahead.
void turn_camera(int angle)
{
    const OpeningTables& t = opening_tables();
    VoxelFlight& v = g_voxel.flight;
    // Table values are scaled by 256 and positions hold 256 units per cell, so the product is
    // already in position units. The casts to 16 bits below wrap the camera round the 256-cell
    // map.
    const int px = v.cam_x + t.cosine_1280[v.heading] * v.pivot_distance;
    const int py = v.cam_y + t.sine_1280[v.heading] * v.pivot_distance;
    const int dx = v.cam_x - px, dy = v.cam_y - py;
    const int a = wrap_angle(angle);
    v.cam_x = static_cast<uint16_t>(px + ((t.cosine_1280[a] * dx - t.sine_1280[a] * dy) >> 8));
    v.cam_y = static_cast<uint16_t>(py + ((t.sine_1280[a] * dx + t.cosine_1280[a] * dy) >> 8));
    v.heading = wrap_angle(v.heading + angle);
}

void steer()
{
    VoxelFlight& v = g_voxel.flight;
    if (g_voxel.course.turn_left) {
        turn_camera(-TURN_STEP);
        // The limit is tested before the step is added: 124 becomes 128 and then holds.
        if (v.bank < BANK_LIMIT)
            v.bank += BANK_STEP;
    } else if (g_voxel.course.turn_right) {
        if (v.bank > -BANK_LIMIT)
            v.bank -= BANK_STEP;
        turn_camera(TURN_STEP);
    } else {
        if (v.bank > 0)
            v.bank -= BANK_RETURN;
        if (v.bank < 0)
            v.bank += BANK_RETURN;
    }
}

void fly()
{
    const OpeningTables& t = opening_tables();
    VoxelFlight& v = g_voxel.flight;
    if (g_voxel.course.accelerate && v.speed < SPEED_LIMIT)
        v.speed += SPEED_STEP;
    if (g_voxel.course.decelerate && v.speed > -SPEED_LIMIT)
        v.speed -= SPEED_STEP;
    // Drag also acts while accelerating, so the net gain is 2 per frame. Near the limit the speed
    // goes 118, 120, 119, 121, 120, 119 and stays in that range.
    v.speed -= (v.speed > 0) - (v.speed < 0);  // drag: one toward 0
    v.cam_x = static_cast<uint16_t>(v.cam_x + t.cosine_1280[v.heading] * v.speed / 256);
    v.cam_y = static_cast<uint16_t>(v.cam_y + t.sine_1280[v.heading] * v.speed / 256);
    if (g_voxel.course.climb && v.altitude < ALTITUDE_CEILING)
        v.altitude += ALTITUDE_STEP;
    if (g_voxel.course.descend && v.altitude > ALTITUDE_FLOOR)
        v.altitude -= ALTITUDE_STEP;
}

// ---- The renderer ----

// Paints `rows` rows of `colour` upward from *at, one row (80 bytes) up each.
void paint_up(uint8_t*& at, int rows, uint8_t colour)
{
    // `at` is a reference and is left on the next unpainted row, where the following paint for
    // this column carries on.
    for (int i = 0; i < rows; ++i) {
        *at = colour;
        at -= ROW_BYTES;
    }
}

void draw_column(uint8_t* page_memory, int page, int col, int a0)
{
    const OpeningTables& t = opening_tables();
    const VoxelFlight& v = g_voxel.flight;
    const int a = (a0 + 4 * col) % ANGLES_1280;
    auto x = static_cast<uint16_t>(v.cam_x + t.cosine_1280[a] * VOXEL_NEAR);
    auto y = static_cast<uint16_t>(v.cam_y + t.sine_1280[a] * VOXEL_NEAR);
    // Shifts the column by its distance from the centre. With bank 128, column 0 moves up 80 rows
    // and column 79 moves down 78, which slants the horizon.
    const int tilt = ((4 * col - FIELD_OF_VIEW / 2) * v.bank) >> 8;
    uint8_t* at = page_memory + BOTTOM_ROW * ROW_BYTES + col;
    int16_t top = BOTTOM_ROW, prev = BOTTOM_ROW;
    for (int k = 1; k < VOXEL_STEPS; ++k) {
        // The coordinates are 16 bits, so both cell numbers lie in 0 to 255 and the index stays
        // inside the 65536-byte maps.
        const int cell = (y >> 8) * 256 + (x >> 8);
        const int h = g_maps.height[cell];
        const uint8_t colour = g_maps.fog[FOG_ROW_BYTES * FOG_ROWS_PER_STEP * k + g_maps.colour[cell]];
        auto r = static_cast<int16_t>(tilt + horizon_row[k] - ((h * t.reciprocal_1024[k]) >> 7));
        x = static_cast<uint16_t>(x + t.ray_step_x[a]);
        y = static_cast<uint16_t>(y + t.ray_step_y[a]);
        // Steps run from near to far, so ground shows only if it rises above what is already
        // painted. With top at 150, r = 140 paints 10 rows; a following 145 is hidden, and 130
        // then paints 10 more. `at` stays on row `top` throughout.
        if (r < prev && r < top) {
            prev = std::min(prev, top);
            r = std::max<int16_t>(r, 0);
            paint_up(at, prev - r, colour);
            top = r;
        }
        prev = r;
    }
    // Erases what the page's previous drawing left above the new skyline. With old_top 100 and top
    // 120, 21 rows are painted, 120 up to 100. If the skyline rose or held, the rows above it are
    // sky already.
    int16_t& old_top = g_voxel.sky_top[page][col];
    if (old_top < top && top > 0)
        paint_up(at, top - old_top + 1, VOXEL_SKY);
    old_top = top;
}

}  // namespace

VoxelState& voxel_state()
{
    return g_voxel;
}

void set_unchained_mode()
{
    // In a 16-bit write the low byte picks the register and the high byte is its value: 0x0604
    // writes 6 to register 4.
    OUTP16(SEQUENCER_INDEX, 0x0604);  // memory mode: chain-4 off
    // With four planes enabled, one byte written sets four neighbouring pixels, so a row takes 80
    // bytes and a column of the landscape is four pixels wide.
    OUTP16(SEQUENCER_INDEX, 0x0F02);  // map mask: all four planes
    OUTP8(MISC_OUTPUT, 0xE3);
    OUTP8(CRTC_INDEX, 0x11);
    OUTP8(CRTC_DATA, INP8(CRTC_DATA) & 0x7F);  // write protect off
    OUTP16(CRTC_INDEX, 0x0014);  // underline location: double-word addressing off
    OUTP16(CRTC_INDEX, 0xE317);  // mode control: byte addressing
}

void show_page(int row)
{
    const int start = row * ROW_BYTES;
    OUTP8(ATTRIBUTE, 0x33);  // pixel panning (0x13), palette source kept on
    OUTP8(ATTRIBUTE, 0);
    // The start address goes out in two halves: row 200 is byte 16000, 0x3E80, sent as 0x800D and
    // 0x3E0C. It must agree with the page offset used in draw_voxel_page.
    OUTP16(CRTC_INDEX, static_cast<uint16_t>((start & 0xFF) << 8 | 0x0D));
    OUTP16(CRTC_INDEX, static_cast<uint16_t>((start & 0xFF00) | 0x0C));
}

void wait_for_retrace()
{
    // Lets a retrace already under way finish, so the second loop catches the start of a new one
    // and two quick frames can't share one retrace.
    while (INP8(INPUT_STATUS) & RETRACE) {
    }
    while (!(INP8(INPUT_STATUS) & RETRACE)) {
    }
}

void start_voxel_scene()
{
    // A palette of a single colour hides the mode switch and the clearing; the real colours come
    // last.
    Palette sky;
    for (int i = 0; i < 256; ++i)
        set_rgb(i, SKY_RED, SKY_GREEN, SKY_BLUE, sky);
    set_palette_range(0, 255, sky);
    reset_draw_target();
    // A skyline of 0 makes the first drawing of a page paint its sky all the way up.
    for (auto& page : g_voxel.sky_top)
        page.fill(0);
    set_unchained_mode();
    std::memset(screen_pixels(), 0, VOXEL_PAGE_BYTES);
    g_voxel.flight = START_OF_PROGRAM;
    g_voxel.course = CourseFlags{};
    take_maps();
    set_palette_range(0, 255, opening_part().palette_slots[3]);
}

void update_voxel_course()
{
    int n = take_ticks();
    // The ticks of one frame share the same stage time, so a window's action repeats n times. With
    // no ticks, the flags of the last frame stay in force, and steer and fly still run once.
    for (int i = 0; i < n; ++i)
        step_course(stage_ticks);
    advance_stage(song_position() > VOXEL_END_AFTER, 6);
    ++stage_ticks;  // the script counts frames
    steer();
    fly();
}

void draw_voxel_page(int page)
{
    const OpeningTables& t = opening_tables();
    // The leftmost ray lies 160 units left of the heading; heading 100 gives -60, wrapped to 1220.
    const int a0 = wrap_angle(g_voxel.flight.heading - FIELD_OF_VIEW / 2);
    for (int k = 0; k < VOXEL_STEPS; ++k) {
        // The product wraps at 32 bits.
        auto product = static_cast<int32_t>(static_cast<uint32_t>(t.reciprocal_1024[k]) *
                                            static_cast<uint32_t>(g_voxel.flight.altitude));
        // A product of 409600 gives 100 + 50 = row 150. The multiplication is unsigned because
        // signed overflow is undefined, and at the altitude ceiling a factor above 238 already
        // exceeds 31 bits.
        horizon_row[k] = (product >> 12) + HORIZON;
    }
    uint8_t* page_memory = screen_pixels() + page * VOXEL_PAGE_BYTES;
    for (int col = 0; col < VOXEL_COLUMNS; ++col)
        draw_column(page_memory, page, col, a0);
}

void render_voxel_frame()
{
    // Toggles between 0 and 1, so drawing goes to the page not on show. The flip follows the
    // drawing, and the retrace wait comes last so that the next frame doesn't draw on a page still
    // being displayed.
    g_voxel.flight.page = 1 - g_voxel.flight.page;
    draw_voxel_page(g_voxel.flight.page);
    show_page(200 * g_voxel.flight.page);
    wait_for_retrace();
}

void run_voxel_scene()
{
    enter_scene("voxel landscape");
    // The retrace waits follow the show's clock: real time, or virtual time under test.
    VKTBASESetRetraceClock(clock_now_ms, clock_sleep_ms);
    start_voxel_scene();
    while (stage < 6) {
        update_voxel_course();
        render_voxel_frame();
    }
}
