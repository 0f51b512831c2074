// The road part: set-up, the ground, the gull, the frame loop with its finale, and the tear-down.
#include "parts/road_part.h"

#include "engine3d/objects.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "formats/gif.h"
#include "formats/library.h"
#include "parts/cues.h"
#include "platform/show_constants.h"
#include "runtime/frame_pacing.h"
#include "runtime/scenes.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// The part's record and tables, handed out by road_part() and road_tables().
RoadPart road;
RoadTables g_tables;

// One in 16.16 fixed point, the scale of the sine and cosine tables.
constexpr int TABLE_AMPLITUDE = 65536;
// Degrees to radians as the tables were built: a single-precision 1/180 and the show's four-digit pi.
constexpr float DEGREE_STEP = 0.0055555556f;
constexpr int GROUND_MAP_SLOT = 0;
// The largest object-record area a map file can ask for: 65,535 records of 7 bytes.
constexpr size_t MAP_OBJECT_BYTES = 65535u * MAP_OBJECT_RECORD_BYTES;

// The camera circles its target at sin(stage_ticks x 0.002) degrees a tick; the wings beat with
// sin(stage_ticks x 0.05) x 20.785 degrees.
constexpr double SWING_RATE = 0.002;
constexpr double WING_RATE = 0.05;
constexpr double WING_AMPLITUDE = 20.785;
constexpr double HEADING_DEGREES = 180.0 / std::numbers::pi;

// One face's record in the file: three u bytes, then three v bytes.
constexpr int GULL_UV_BYTES = 6;


int wrap_degrees(int degrees)
{
    // In C++ the remainder keeps the sign of the dividend, so -20 stays -20 here and needs a full
    // turn added.
    degrees %= ROAD_ANGLES;
    return degrees < 0 ? degrees + ROAD_ANGLES : degrees;
}

uint32_t ground_offset(int32_t table_entry, uint32_t distance)
{
    // The product is formed in 64 bits and cut to its low 32, so a large distance wraps round the
    // ground instead of overflowing a signed integer.
    return static_cast<uint32_t>(static_cast<int64_t>(table_entry) * static_cast<int64_t>(distance));
}

// One row of samples of the ground: `samples` samples of `width` pixels each.
void draw_floor_row(uint8_t* row, const uint8_t* ground, FloorSpan span, int samples, int width)
{
    // The coordinates are unsigned and wrap at 2^32, which makes the ground repeat without a mask.
    // For the index below to stay inside the block, GROUND_SIZE must be no less than 2^(32 -
    // GROUND_FRACTION_BITS).
    uint32_t u = span.u;
    uint32_t v = span.v;
    for (int s = 0; s < samples; ++s) {
        const uint8_t texel =
            ground[(v >> GROUND_FRACTION_BITS) * GROUND_SIZE + (u >> GROUND_FRACTION_BITS)];
        std::memset(row, texel, static_cast<size_t>(width));
        row += width;
        // A negative step cast to unsigned still walks backwards, because the addition is modulo
        // 2^32.
        u += static_cast<uint32_t>(span.du);
        v += static_cast<uint32_t>(span.dv);
    }
}

Object3D& half(int index) { return scene3d().objects[static_cast<size_t>(index)]; }

// Copies of objects 0 and 1 (vertices, then faces) go right after the scene's last vertex and face, when
// the tables have room for them.
bool gull_halves_saved()
{
    const Scene3D& scene = scene3d();
    // A saved start of 0 means that there are no copies, since real copies lie behind the scene's
    // own vertices and faces.
    return scene.object_count >= 2 && road.saved_first_vertex > 0 && road.saved_first_face > 0;
}

void save_gull_halves()
{
    Scene3D& scene = scene3d();
    // Cleared first, so that each early return below leaves the halves marked as not saved.
    road.saved_first_vertex = 0;
    road.saved_first_face = 0;
    if (scene.object_count < 2)
        return;
    const int vertices = half(0).vertex_count + half(1).vertex_count;
    // last_face is inclusive, hence the + 1.
    const int faces = (half(0).last_face - half(0).first_face + 1) + (half(1).last_face - half(1).first_face + 1);
    if (scene.vertex_count + vertices > static_cast<int>(road.vertices.size()) || scene.face_count + faces > MAX_FACES)
        return;
    int vertex_at = scene.vertex_count;
    int face_at = scene.face_count;
    for (int i = 0; i < 2; ++i) {
        const Object3D& o = half(i);
        std::copy_n(road.vertices.begin() + o.first_vertex, o.vertex_count, road.vertices.begin() + vertex_at);
        vertex_at += o.vertex_count;
        const int count = o.last_face - o.first_face + 1;
        std::copy_n(scene.faces.begin() + o.first_face, count, scene.faces.begin() + face_at);
        face_at += count;
    }
    // The scene's own counts are not raised, so the copies stay outside the scene.
    // restore_gull_halves walks them in the same order, object 0 and then object 1.
    road.saved_first_vertex = scene.vertex_count;
    road.saved_first_face = scene.face_count;
}

void set_up_gull()
{
    road.gull = load_gif("gull.gif", road.palette);
    set_texture(0, road.gull);
    // The full array is allocated before the load, because save_gull_halves also needs the room
    // behind the loaded vertices.
    road.vertices.assign(MAX_SCENE_VERTICES, Vertex3D{});
    load_3ds("bird4.3ds", road.vertices);
    const Scene3D& scene = scene3d();
    for (int i = 0; i < scene.object_count; ++i) {
        set_object_colour(i, 0);
        set_object_fill_mode(i, FILL_TEXTURE);
    }
    // Taken straight after the load, before flap_wings has turned anything, so the copies hold the
    // wings at rest.
    save_gull_halves();
    alloc_edge_tables(SCREEN_HEIGHT);
    load_gull_uv(scene.face_count);
    set_camera_position(scene.camera.position.x, scene.camera.position.y, scene.camera.position.z);
    set_camera_target(scene.camera.target.x, scene.camera.target.y, scene.camera.target.z);
}

void set_up_ground()
{
    road.frame = new_block_from_target(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    road.ground = new_block(GROUND_SIZE, GROUND_SIZE);
    // Slots that receive no image must be null, because build_road_texture tests for that.
    road.tiles.fill(nullptr);
    load_sprites(road.palette, "road.spr", road.tiles, 0, ROAD_TILES - 1);
    road.map_objects.assign(MAP_OBJECT_BYTES, 0);
    road.map = load_map(GROUND_MAP_SLOT, "road.vmp", road.tile_types, road.map_objects);
    set_map_tile_size(GROUND_MAP_SLOT, ROAD_TILE_SIZE, ROAD_TILE_SIZE);
    // Comes last because it needs both the tile images and the map. It leaves the ground as the
    // drawing target.
    build_road_texture(road.ground, road.tiles);
}

void set_up_credits()
{
    // Drops the ticks that gathered during loading, so that the first frame does not jump ahead.
    reset_ticks();
    stop_module();
    start_module(ROAD_MODULE, windowed() ? 0 : 1);
    road.font.fill(nullptr);
    load_sprites(road.palette, "seagull.spr", road.font, 0, CREDITS_FONT_GLYPHS - 1);
    // A fresh record restarts the list and also overwrites the two block pointers, so
    // release_road_part must have freed the old blocks before the part is set up again.
    road.credits = Credits{};
    road.credits.font = road.font;
    // Once the last pair has gone, the finale fades the picture out: no pair comes back meanwhile.
    road.credits.once = true;
    // Both start as the top half of the screen, which the set-up has cleared.
    road.credits.source = new_block_from_target(0, 0, SCREEN_WIDTH - 1, CREDITS_HEIGHT - 1);
    road.credits.overlay = new_block_from_target(0, 0, SCREEN_WIDTH - 1, CREDITS_HEIGHT - 1);
}

// The fade: 4 ticks a step, the palette one unit darker and the level 4 lower each step, the music's
// volume following the level.
void fade_out(int ticks)
{
    for (int i = 0; i < ticks; ++i) {
        // The count is kept between calls, so steps stay 4 ticks apart however the ticks are
        // spread over frames: calls with 3 and 2 ticks make one step and carry 1 over.
        if (++road.fade_ticks <= FADE_TICKS_PER_STEP - 1)
            continue;
        road.fade_ticks = 0;
        road.fade_level -= FADE_LEVEL_STEP;
        fade_step_down(0, 255, road.palette);
        // Steps of 4 can take the level below 0, where the volume is held at 0.
        SDISetVolume(ROAD_VOLUME * std::max(road.fade_level, 0) / FADE_START_LEVEL);
    }
    set_palette_range(0, 255, road.palette);
}

// Turns the offset (dx, dy), measured from the target before the move, about the target; distance
// and height stay as they were. The turn is scaled by the elapsed ticks: near stage tick 785 the
// sine is about 1, so a frame of 2 ticks turns the camera about 2 degrees.
void swing_camera(float dx, float dy, int ticks)
{
    Camera3D& camera = camera3d();
    const double degrees = std::sin(stage_ticks * SWING_RATE) * ticks;
    const double a = degrees * SHOW_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    camera.position.x = static_cast<float>(camera.target.x + dx * c - dy * s);
    camera.position.y = static_cast<float>(camera.target.y + dx * s + dy * c);
}

void flap_wings()
{
    // wing_angle gives the angle from the rest pose, not a change since the last frame, so the
    // rest pose has to come back first or the turns would add up.
    restore_gull_halves();
    const float f = wing_angle(stage_ticks);
    Object3D& right = half(1);
    Object3D& left = half(0);
    // The halves turn by opposite angles, each about its own position, so the wings rise and fall
    // together.
    rotate_object(right, road.vertices, 0, f, 0, right.position.x, right.position.y, right.position.z);
    rotate_object(left, road.vertices, 0, -f, 0, left.position.x, left.position.y, left.position.z);
}

uint32_t ground_origin(float camera_coordinate, uint32_t base)
{
    const double scaled = -static_cast<double>(camera_coordinate) * CAMERA_TO_GROUND_SCALE;
    // Going through a signed 64-bit integer lets a negative coordinate wrap: a scaled value of
    // -1.5 becomes -1, which gives base - 1.
    return static_cast<uint32_t>(static_cast<int64_t>(scaled)) + base;
}

}  // namespace

// ---- The ground ----

RoadPart& road_part() { return road; }

const RoadTables& road_tables() { return g_tables; }

void build_road_tables()
{
    for (int i = 0; i < ROAD_ANGLES; ++i) {
        const double radians = static_cast<double>(static_cast<float>(i) * DEGREE_STEP) * SHOW_PI;
        g_tables.cos[i] = static_cast<int32_t>(std::cos(radians) * TABLE_AMPLITUDE);
        g_tables.sin[i] = static_cast<int32_t>(std::sin(radians) * TABLE_AMPLITUDE);
    }
}

// The directions of the view's left and right edges, both wrapped because they index the tables.
// With 360 angles, heading 10 and half a field of 30 give 340 and 40.
FloorAngles floor_angles(const FloorGeometry& floor, int heading)
{
    int left = heading - floor.half_field_of_view;
    if (left < 0)
        left += ROAD_ANGLES;
    return {wrap_degrees(left), wrap_degrees(heading + floor.half_field_of_view)};
}

// Row index 0 is the lowest floor row, where the divisor is largest and the ground nearest; the
// distance grows towards the horizon. The divisor is held at 1 or more, since 0 would divide by
// zero and a negative value would turn into a huge unsigned one.
uint32_t floor_distance(const FloorGeometry& floor, int row_index)
{
    int e = floor.rows - row_index + floor.depth_offset;
    if (e <= 0)
        e = 1;
    return floor.depth_constant / static_cast<uint32_t>(e);
}

// Finds the ground points under the left and right ends of a row at that row's distance and
// divides the way between them into equal steps, so draw_floor_row only has to add.
FloorSpan floor_span(const FloorGeometry& floor, int row_index, uint32_t u, uint32_t v, FloorAngles angles)
{
    const uint32_t d = floor_distance(floor, row_index);
    const uint32_t left_u = u - ground_offset(g_tables.cos[angles.left], d);
    const uint32_t left_v = v - ground_offset(g_tables.sin[angles.left], d);
    const uint32_t right_u = u - ground_offset(g_tables.cos[angles.right], d);
    const uint32_t right_v = v - ground_offset(g_tables.sin[angles.right], d);
    const int32_t divisor = std::max(floor.width_divisor, 1);
    // The unsigned difference read as signed is right even when the two ends lie on either side of
    // the wrap: from 0xFFFFFFF0 to 0x10 it is 32.
    return {left_u, left_v, static_cast<int32_t>(right_u - left_u) / divisor,
            static_cast<int32_t>(right_v - left_v) / divisor};
}

void draw_road_floor(const FloorGeometry& floor, const Block* ground, uint32_t u, uint32_t v, int heading)
{
    // Without a square ground of the expected size and a target that holds the rows, nothing is
    // drawn. Modes 0 and 1 fill 320 pixels a row, mode 2 only 160.
    const DrawTarget& target = draw_target();
    if (!ground || ground->width != GROUND_SIZE || ground->height != GROUND_SIZE || !target.pixels ||
        target.width < SCREEN_WIDTH || target.height < floor.rows)
        return;
    // Mode 0: 80 samples of 4 pixels; mode 1: 160 of 2; mode 2: 160 of 1.
    const int samples = floor.sample_mode == 0 ? 80 : 160;
    const int width = floor.sample_mode == 0 ? 4 : floor.sample_mode == 1 ? 2 : 1;
    const FloorAngles angles = floor_angles(floor, heading);
    for (int i = 0; i < floor.rows; ++i) {
        // Index 0 goes to row floor.rows - 1, so the floor is drawn from its lowest row upwards.
        uint8_t* row = target.pixels + static_cast<size_t>(floor.rows - 1 - i) * static_cast<size_t>(target.width);
        draw_floor_row(row, ground->pixels(), floor_span(floor, i, u, v, angles), samples, width);
    }
}

int compute_heading(float dx, float dy)
{
    double g = 0;
    if (!(dy == 0 && dx >= 0)) {
        // atan2 gives -180 to 180 degrees, brought into 0 to 360 below. For dx = 5, dy = -5 the
        // angle is 45 and the heading 315; for dx = -5, dy = -5 it is -45, then 315, and the
        // heading is 45.
        g = std::atan2(static_cast<double>(dx), -static_cast<double>(dy)) * HEADING_DEGREES;
        if (g < 0)
            g += 360;
        if (g >= 360)
            g -= 360;
    }
    // An angle of 0 gives 360 here, and the remainder brings the result back into the range of
    // table indices.
    return static_cast<int>(360 - g) % ROAD_ANGLES;
}

void build_road_texture(Block* ground, std::span<Block* const> tiles)
{
    set_draw_target(ground);
    for (int y = 0; y < GROUND_SIZE; y += ROAD_TILE_SIZE)
        for (int x = 0; x < GROUND_SIZE; x += ROAD_TILE_SIZE) {
            // The map is asked by pixel position, which relies on the tile size that set_up_ground
            // has given the map slot.
            const int32_t tile = get_map_tile(GROUND_MAP_SLOT, static_cast<int16_t>(x), static_cast<int16_t>(y));
            // A cell whose tile number has no image keeps what was there.
            if (tile >= 0 && static_cast<size_t>(tile) < tiles.size() && tiles[static_cast<size_t>(tile)])
                put_block(static_cast<int16_t>(x), static_cast<int16_t>(y), tiles[static_cast<size_t>(tile)], BLOCK_OPAQUE);
        }
}

// ---- The gull ----

int load_gull_uv(int face_count)
{
    DataFile file = open_data_file("gull.txt");
    if (!file)
        return 0;
    auto& table = face_texcoords();
    const int faces = std::clamp(face_count, 0, MAX_FACES);
    for (int f = 0; f < faces; ++f) {
        uint8_t bytes[GULL_UV_BYTES];
        // A file that ends early keeps the faces read so far, and the result tells how many were
        // filled; the remaining rows are not touched.
        if (file.read(bytes, sizeof bytes) != sizeof bytes)
            return f;
        FaceTexcoords& row = table[static_cast<size_t>(f)];
        for (int corner = 0; corner < 3; ++corner) {
            row.u[corner] = bytes[corner];
            row.v[corner] = bytes[3 + corner];
        }
    }
    return faces;
}

void restore_gull_halves()
{
    if (!gull_halves_saved())
        return;
    Scene3D& scene = scene3d();
    int vertex_at = road.saved_first_vertex;
    int face_at = road.saved_first_face;
    for (int i = 0; i < 2; ++i) {
        const Object3D& o = half(i);
        std::copy_n(road.vertices.begin() + vertex_at, o.vertex_count, road.vertices.begin() + o.first_vertex);
        vertex_at += o.vertex_count;
        const int count = o.last_face - o.first_face + 1;
        std::copy_n(scene.faces.begin() + face_at, count, scene.faces.begin() + o.first_face);
        face_at += count;
    }
}

float wing_angle(int ticks)
{
    return static_cast<float>(std::sin(ticks * WING_RATE) * WING_AMPLITUDE);
}

// ---- The part ----

void set_up_road_part()
{
    FrameLockGuard lock;
    // The part starts from a black screen, whatever the part before left there (the cloning scene's
    // "Mission Complete...."): the credits overlay shows the screen's top half until the first pair.
    reset_draw_target();
    clear_target(0);
    // Must come before the set-up steps below, which name their files without a library.
    open_library_file("kestle.003");
    road.floor = FloorGeometry{};
    // The camera's swing and the wing beat are both functions of stage_ticks, so they start from
    // angle 0.
    stage_ticks = 0;
    reset_ticks();
    set_up_gull();
    set_up_ground();
    // The ground is still the drawing target after its tiles were drawn. set_up_credits copies its
    // blocks from the current target, so that must be the screen again.
    reset_draw_target();
    set_palette_range(0, 255, road.palette);
    build_road_tables();
    road.base_u = GROUND_START_U;
    road.base_v = GROUND_START_V;
    reset_draw_target();
    road.fade_level = FADE_START_LEVEL;
    road.fade_ticks = 0;
    set_up_credits();
    SDISetVolume(ROAD_VOLUME);
}

void update_road_part()
{
    const Camera3D& camera = camera3d();
    // The offset is taken before swing_camera moves the camera, because the swing turns this very
    // offset.
    const float dx = camera.position.x - camera.target.x;
    const float dy = camera.position.y - camera.target.y;
    // The ticks are taken once and shared, so that the fade, the credits and the camera advance by
    // the same time.
    const int n = take_ticks();
    stage_ticks += n;
    // The finale: once the last pair of the credits has dissolved away, the picture and the music fade.
    if (road.fade_level == FADE_START_LEVEL && road.credits.last_pair_gone)
        road.fade_level = FADE_START_LEVEL - 1;
    // Any level below the start means that the fade is running. The first drop is by 1 only, which
    // starts it and keeps the test above from matching again.
    if (road.fade_level < FADE_START_LEVEL)
        fade_out(n);
    draw_credits(road.credits, n);
    swing_camera(dx, dy, n);
    flap_wings();

    // The camera reference sees the position just swung, so the light sits at the new viewpoint.
    set_light(camera.position.x, camera.position.y, camera.position.z);
    set_camera_position(camera.position.x, camera.position.y, camera.position.z);
    set_camera_target(camera.target.x, camera.target.y, camera.target.z);
    update_camera();
    // draw_credits leaves its overlay as the target, so the frame block is selected before the
    // scene is projected and drawn.
    set_draw_target(road.frame);
    const int32_t count = project_scene(road.vertices);

    // The axes cross over: the camera's y moves the ground's u, and its x moves v.
    const uint32_t u = ground_origin(camera.position.y, road.base_u);
    const uint32_t v = ground_origin(camera.position.x, road.base_v);
    road.heading = compute_heading(dx, dy);
    set_clip(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    // The floor goes first, so that the gull is drawn over it.
    draw_road_floor(road.floor, road.ground, u, v, road.heading);
    render_scene(road.vertices, count);
}

void draw_road_frame()
{
    // Angle 0 has cosine 65,536 and sine 0, so the ground scrolls along u alone and base_v keeps
    // its value. The bases wrap like the coordinates.
    road.base_u -= static_cast<uint32_t>(g_tables.cos[0] * GROUND_SPEED);
    road.base_v -= static_cast<uint32_t>(g_tables.sin[0] * GROUND_SPEED);
    update_road_part();
    set_clip(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    // Goes over the finished scene in the frame block, so the text lies in front of the gull.
    put_block(0, 0, road.credits.overlay, BLOCK_TRANSPARENT);
    reset_draw_target();
    // The screen receives the frame in one copy, once everything is in it.
    std::memcpy(screen_pixels(), road.frame->pixels(), static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT);
}

void tear_down_road_part()
{
    FrameLockGuard lock;
    release_road_part();
}

void release_road_part()
{
    // The drawing target may still be the frame block, which is freed below.
    reset_draw_target();
    free_edge_tables();
    // The texture slot is emptied before the picture it refers to is freed.
    set_texture(0, nullptr);
    road.gull.reset();
    free_map(road.map);
    road.map = nullptr;
    road.frame.reset();
    road.ground.reset();
    // The credits hold plain pointers, so the two blocks are freed by hand and then set to null.
    free_block(road.credits.source);
    free_block(road.credits.overlay);
    road.credits.source = road.credits.overlay = nullptr;
    free_sprites(road.tiles, 0, ROAD_TILES - 1);
    free_sprites(road.font, 0, CREDITS_FONT_GLYPHS - 1);
    // The font is only a view of road.font, whose glyphs have just been freed.
    road.credits.font = {};
    std::vector<uint8_t>().swap(road.map_objects);
    clear_scene();
    std::vector<Vertex3D>().swap(road.vertices);
}

void run_road_part()
{
    set_up_road_part();
    enter_scene("road and credits");
    // The level stays at its start value until the last pair of credits has gone, so the loop runs
    // through the whole list and then through the fade.
    while (road.fade_level > 0)
        run_frame(draw_road_frame);
    tear_down_road_part();
}
