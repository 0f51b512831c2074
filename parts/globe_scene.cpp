// The globe scene: stars, the Earth and the ship, seen by a camera that cruises, turns and rises.
#include "parts/globe_scene.h"

#include "engine3d/convert.h"
#include "engine3d/objects.h"
#include "engine3d/render.h"
#include "parts/planet_scan_state.h"
#include "platform/show_constants.h"
#include "runtime/frame_pacing.h"
#include "runtime/random.h"
#include "runtime/scenes.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"
#include "toolkit/text.h"

#include <cmath>

namespace {

// Zero-filled until place_stars sets the points; after that the drawing code only reads them.
// Index EARTH_POINT is kept apart from the stars because it is drawn as a picture, not as a pixel.
std::array<StarPoint, STAR_POINTS> g_stars{};

constexpr float STAR_RADIUS = 80000.0f;
// This is 1 / 80000, so each normal comes out with length 1. Change it together with STAR_RADIUS.
constexpr float STAR_NORMAL_SCALE = 1.25e-5f;
// The Earth's point, in radians as the scene was laid out.
constexpr double EARTH_POLAR = 1.57075;
// Slightly less than 3 pi / 2 (about 4.712389), which puts the Earth some 11 units to the negative
// side of x = 0 at this radius.
constexpr double EARTH_AZIMUTH = 4.71225;
constexpr int GLOBE_TEXT_COLOUR = 40;

// Units per tick: 800 ticks of cruise carry the camera about 2000 units towards negative x.
constexpr float CRUISE_PER_TICK = 2.5f;
constexpr float RISE_PER_TICK = 5.0f;
constexpr int FADE_FROM_TICK = 2100;  // the last 90 ticks of the rise fade to black

// Turns the loaded camera's coordinates p and q about the target's by n x k degrees.
void turn_camera(float Vec3::*p, float Vec3::*q, int n, double k)
{
    LoadedCamera& camera = scene3d().camera;
    const double angle = n * k * SHOW_PI / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    // Both offsets are taken before either coordinate is written, since the second result needs
    // the old value of the first. The target stays put and the distance to it is kept: an offset
    // of (100, 0) turned by 90 degrees becomes (0, 100).
    const double dp = camera.position.*p - camera.target.*p;
    const double dq = camera.position.*q - camera.target.*q;
    camera.position.*p = static_cast<float>(camera.target.*p + c * dp - s * dq);
    camera.position.*q = static_cast<float>(camera.target.*q + s * dp + c * dq);
}

void globe_pass(StagePass& pass)
{
    LoadedCamera& camera = scene3d().camera;
    stage_window(pass, -1, 800, 801, [&](int n) { camera.position.x -= CRUISE_PER_TICK * n; });
    // Turning x and y swings the camera about the vertical z axis; the later windows turn z and y,
    // which tips it over the target instead. Two ticks here make one turn of -1.41 degrees.
    stage_window(pass, 800, 1010, 1011, [](int n) { turn_camera(&Vec3::x, &Vec3::y, n, -0.705); });
    stage_window(pass, 1010, 1210, 1211, [](int n) { turn_camera(&Vec3::x, &Vec3::y, n, -0.225); });
    stage_window(pass, 1210, 1590, 1591, [](int n) { turn_camera(&Vec3::z, &Vec3::y, n, -0.71); });
    stage_window(pass, 1590, 1790, 1791, [](int n) { turn_camera(&Vec3::z, &Vec3::y, n, -0.45); });
    stage_window(pass, 1790, 2190, 2191, [&](int n) {
        if (stage_ticks > FADE_FROM_TICK) {
            Palette& palette = planet_scan().palette;
            // One fade step per tick, so the fade keeps its length at any frame rate; the palette
            // is sent once, after the last step. The steps change the part's shared palette
            // itself, which therefore stays darkened after the scene.
            for (int i = 0; i < n; ++i)
                fade_step_down(0, 255, palette);
            set_palette_range(0, 255, palette);
        }
        camera.position.y += RISE_PER_TICK * n;
    });
    // Raising the stage is what ends the loop in run_globe_scene. The tick test keeps a pass in
    // which no window was busy from ending the scene early.
    if (!pass.busy && stage_ticks > GLOBE_LAST_TICK)
        ++stage;
}

// Where a point lands on the screen, or false when it is behind the viewer, facing away or so far off
// that its coordinates would not fit the toolkit's 16 bits.
bool project_star(const StarPoint& point, int& x, int& y)
{
    const Camera3D& c = camera3d();
    const float vx = point.position.x - c.position.x;
    const float vy = point.position.y - c.position.y;
    const float vz = point.position.z - c.position.z;
    // The normal points away from the origin, so the product turns negative only once the camera
    // is beyond the plane touching the star sphere at this point. From inside the sphere every
    // point passes.
    if (vx * point.normal.x + vy * point.normal.y + vz * point.normal.z < 0)
        return false;
    const float depth = vx * c.forward.x + vy * c.forward.y + vz * c.forward.z;
    // Written as a negated test so that a depth that is not a number is refused along with zero
    // and negative ones, before the divisions below.
    if (!(depth > 0))
        return false;
    // No z term is added, so this relies on the camera's right vector being level.
    const float across = vx * c.right.x + vy * c.right.y;
    const float down = vx * c.down.x + vy * c.down.y + vz * c.down.z;
    x = truncate_to_int(double(across * c.focal / depth) + 0.5 * SCREEN_WIDTH);
    y = truncate_to_int(double(down * c.focal / depth) + 0.5 * SCREEN_HEIGHT);
    // The margin also covers the Earth's corner: -15999 - 97 is still far inside 16 bits. Callers
    // may use x and y only after a true result, as the early returns leave them unset.
    constexpr int LIMIT = 16000;
    return x > -LIMIT && x < LIMIT && y > -LIMIT && y < LIMIT;
}

}  // namespace

std::array<StarPoint, STAR_POINTS>& star_points() { return g_stars; }

void place_stars()
{
    auto place = [](StarPoint& point, double x, double y, double z) {
        point.position = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        point.normal = {point.position.x * STAR_NORMAL_SCALE, point.position.y * STAR_NORMAL_SCALE,
                        point.position.z * STAR_NORMAL_SCALE};
    };
    for (int i = 0; i < EARTH_POINT; ++i) {
        // Two separate statements fix the order of the draws; as arguments of one call they could
        // be evaluated either way round, giving another sky from the same generator state.
        const int first = random_integer();
        const int second = random_integer();
        const double a = (first % 360) * SHOW_PI / 180.0;
        const double b = (second % 360) * SHOW_PI / 180.0;
        // a is the angle round the vertical axis and b the angle above the horizontal plane, both
        // in whole degrees. With b = 90 the star sits at the top, z = 80000, whatever a is.
        place(g_stars[i], STAR_RADIUS * std::cos(a) * std::cos(b), STAR_RADIUS * std::sin(a) * std::cos(b),
              STAR_RADIUS * std::sin(b));
    }
    place(g_stars[EARTH_POINT], STAR_RADIUS * std::sin(EARTH_POLAR) * std::cos(EARTH_AZIMUTH),
          STAR_RADIUS * std::sin(EARTH_POLAR) * std::sin(EARTH_AZIMUTH), 0.0);
}

void draw_stars()
{
    set_color(STAR_COLOUR);
    for (int i = 0; i < EARTH_POINT; ++i) {
        int x, y;
        if (project_star(g_stars[i], x, y))
            put_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
    }
    int x, y;
    // The Earth comes after the stars so that it covers those behind it. Its projected point is
    // the picture's centre, hence the shift to the top left corner.
    if (project_star(g_stars[EARTH_POINT], x, y))
        put_block(static_cast<int16_t>(x - EARTH_HALF_SIZE), static_cast<int16_t>(y - EARTH_HALF_SIZE),
                  planet_scan().earth, BLOCK_TRANSPARENT);
}

void advance_globe_scene(int ticks)
{
    run_stage_passes(ticks, globe_pass);
}

void update_globe_scene()
{
    advance_globe_scene(take_ticks());
}

void globe_frame()
{
    PlanetScanPart& p = planet_scan();
    // The camera moves before the view is taken from it, so the picture shows the ticks just
    // spent. The stars go in after the clear and before the ship, which must cover them.
    update_globe_scene();
    view_from_loaded_camera();
    const int32_t count = project_scene(planet_vertices());
    set_draw_target(p.work);
    clear_target(0);
    draw_stars();
    render_scene(planet_vertices(), count);
    set_text_color(GLOBE_TEXT_COLOUR);
    set_text_mode(TEXT_BOTH);
    // Without this the copy below would go into the work block itself instead of onto the screen.
    reset_draw_target();
    put_block(0, 0, p.work, BLOCK_OPAQUE);
}

void run_globe_scene()
{
    enter_scene("globe");
    while (stage == 0)
        run_frame(globe_frame);
}
