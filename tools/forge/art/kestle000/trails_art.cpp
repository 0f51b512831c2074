// The trails scene: a palette of four 32-colour ramps and a 128-colour ramp (everything drawn fades down
// its ramp), the gold texture of the tumbling object, the sweeping sprite, the four-band picture, the nine
// run-length shapes that flash in on the beat, the grey second palette and the 129-row shade table.
#include <cmath>
#include <functional>
#include <numbers>

#include "platform/show_constants.h"
#include "tools/forge/art/kit/engine_view.h"
#include "tools/forge/art/kit/lettering.h"
#include "tools/forge/art/kit/noise.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/art/kit/scene_art.h"
#include "tools/forge/art/kit/shapes.h"
#include "tools/forge/art/kit/tables.h"
#include "tools/forge/art/kit/tds_scene.h"
#include "tools/writers/cmp_writer.h"
#include "tools/writers/palette_writer.h"

namespace forge {
namespace {

constexpr int BLUE = 0, RED = 32, GREEN = 64, VIOLET = 96, GOLD = 128;
constexpr float PI = std::numbers::pi_v<float>;

// Each ramp climbs from black through its saturated colour, which it holds long, to a short white tip.
Palette band_palette()
{
    Palette p{};
    put_ramp(p, BLUE, 32,
             {rgb8(0, 0, 0), rgb8(4, 10, 60), rgb8(10, 50, 160), rgb8(30, 120, 240), rgb8(80, 190, 255),
              rgb8(220, 245, 255)});
    put_ramp(p, RED, 32,
             {rgb8(0, 0, 0), rgb8(60, 4, 2), rgb8(170, 20, 6), rgb8(240, 80, 10), rgb8(255, 170, 30),
              rgb8(255, 245, 190)});
    put_ramp(p, GREEN, 32,
             {rgb8(0, 0, 0), rgb8(2, 44, 8), rgb8(16, 120, 26), rgb8(60, 200, 40), rgb8(160, 250, 60),
              rgb8(235, 255, 200)});
    put_ramp(p, VIOLET, 32,
             {rgb8(0, 0, 0), rgb8(36, 4, 60), rgb8(110, 20, 160), rgb8(200, 50, 220), rgb8(255, 120, 230),
              rgb8(255, 225, 250)});
    put_ramp(p, GOLD, 128,
             {rgb8(0, 0, 0), rgb8(40, 18, 4), rgb8(110, 60, 10), rgb8(190, 120, 20), rgb8(245, 195, 60),
              rgb8(255, 240, 160), rgb8(255, 255, 245)});
    return p;
}

Palette grey_palette()
{
    Palette p{};
    put_ramp(p, BLUE, 32, {rgb8(0, 0, 0), rgb8(70, 80, 100), rgb8(235, 240, 255)});
    put_ramp(p, RED, 32, {rgb8(0, 0, 0), rgb8(100, 85, 70), rgb8(255, 245, 230)});
    put_ramp(p, GREEN, 32, {rgb8(0, 0, 0), rgb8(82, 90, 82), rgb8(240, 250, 240)});
    put_ramp(p, VIOLET, 32, {rgb8(0, 0, 0), rgb8(90, 80, 100), rgb8(245, 235, 255)});
    put_ramp(p, GOLD, 128, {rgb8(0, 0, 0), rgb8(60, 60, 64), rgb8(150, 150, 150), rgb8(255, 255, 255)});
    return p;
}

// A ramp position 0..1 to an index of the band (0 is the band's black).
uint8_t band_index(int band, int size, float level)
{
    return static_cast<uint8_t>(band + std::lround(std::clamp(level, 0.0f, 1.0f) * (size - 1)));
}

// Gold plates: a tiling of two by two large cells with bevelled rims, dark seams and a rivet in each
// plate. Large, so that they read on the far objects: the ring maps the texture every 51 units.
RgbImage paint_gold_plates(const Palette& palette)
{
    constexpr int PLATES = 2;
    RgbImage image(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float u = x / 256.0f * PLATES, v = y / 256.0f * PLATES;
            Cells c = cellular_noise(u, v, PLATES, 301);
            float edge = c.second - c.nearest;
            float tone = 0.55f + 0.25f * ((c.id & 255) / 255.0f);
            // Bevel: the lit side of the rim faces the upper left.
            float e = 0.01f;
            Cells cx = cellular_noise(u + e, v, PLATES, 301), cy = cellular_noise(u, v + e, PLATES, 301);
            float gx = ((cx.second - cx.nearest) - edge) / e, gy = ((cy.second - cy.nearest) - edge) / e;
            float rim = 1 - smoothstep(0.04f, 0.16f, edge);
            float bevel = std::clamp(0.5f + 0.25f * (-gx - gy), 0.0f, 1.0f);
            float grain = fractal_noise(u * 4, v * 4, 4 * PLATES, 3, 0.5f, 302) * 0.06f;
            float level = tone + grain;
            level = level * (1 - rim) + rim * (0.2f + 0.8f * bevel);
            level *= smoothstep(0.0f, 0.035f, edge) * 0.85f + 0.15f;  // the seam
            float rivet = c.nearest < 0.09f ? 1 - c.nearest / 0.09f : 0;
            level = std::max(level, 0.35f + 0.65f * rivet * rivet);
            image.at(x, y) = entry_colour(palette, band_index(GOLD, 128, level));
        }
    return image;
}

// The sprite: a ringed planet, its globe in the blue ramp banded by clouds, the ring in gold.
Picture paint_ringed_planet(const Palette& palette)
{
    constexpr int W = 128, H = 96;
    Picture sprite(W, H);
    sprite.palette = palette;
    const float cx = W / 2.0f, cy = H / 2.0f, radius = 30, tilt = 0.32f;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float px = x + 0.5f - cx, py = y + 0.5f - cy;
            // Ring: an ellipse annulus; the part above the globe's middle passes behind it.
            float ry = py / tilt;
            float ring_r = std::hypot(px, ry);
            bool ring = ring_r > 40 && ring_r < 60 && std::fabs(ring_r - 51) > 1.5f;
            bool globe = px * px + py * py < radius * radius;
            bool ring_in_front = ring && (py > 0 || !globe);
            if (ring_in_front) {
                float bands = 0.5f + 0.5f * std::sin(ring_r * 1.3f);
                float light = 0.5f + 0.3f * (1 - (ring_r - 40) / 20) + 0.15f * bands - 0.12f * px / 60;
                sprite.at(x, y) = band_index(GOLD, 128, light);
            } else if (globe) {
                float nz = std::sqrt(std::max(0.0f, radius * radius - px * px - py * py)) / radius;
                float nx = px / radius, ny = py / radius;
                float light = std::clamp(-0.55f * nx - 0.5f * ny + 0.65f * nz, 0.0f, 1.0f);
                float clouds = 0.5f + 0.5f * std::sin(ny * 11 + std::sin(nx * 5) * 0.8f);
                float level = 0.18f + 0.82f * light * (0.75f + 0.25f * clouds);
                sprite.at(x, y) = band_index(BLUE, 32, level);
            }
        }
    return sprite;
}

// Four bands of chequered ribbons that twist through space, each band in its own ramp.
Picture paint_twisted_checks(const Palette& palette)
{
    Picture picture(SCREEN_WIDTH, SCREEN_HEIGHT);
    picture.palette = palette;
    struct Band {
        int top, bottom, ramp;
        float phase;
    };
    const Band bands[] = {{8, 56, BLUE, 0.0f}, {56, 103, RED, 1.3f}, {103, 150, GREEN, 2.6f}, {150, 200, VIOLET, 3.9f}};
    for (const Band& band : bands) {
        float centre = (band.top + band.bottom) / 2.0f, half = (band.bottom - band.top) / 2.0f - 3;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            float twist = x * 0.028f + band.phase;
            float facing = std::cos(twist);
            float width = half * std::fabs(facing);
            float wave = 4 * std::sin(x * 0.05f + band.phase * 2);
            for (int y = band.top; y < std::min(band.bottom, SCREEN_HEIGHT); ++y) {
                float across = (y + 0.5f - centre - wave);
                if (std::fabs(across) > width)
                    continue;
                float t = width > 0.5f ? across / width : 0;
                float along = x / 14.0f + std::sin(twist) * 0.5f;
                int checker = (static_cast<int>(std::floor(along)) + (t > 0 ? 1 : 0) + (facing < 0 ? 1 : 0)) & 1;
                float shade = 0.45f + 0.55f * std::fabs(facing) - 0.15f * t * t;
                picture.at(x, y) = band_index(band.ramp, 32, checker ? shade : shade * 0.55f);
            }
        }
    }
    return picture;
}

using Shape = std::function<float(float x, float y)>;  // signed distance, negative inside

// A run-length shape: coverage from a distance field, coloured near the bright end of a ramp.
Picture paint_shape(const Palette& palette, int ramp, const Shape& shape,
                    const std::function<float(float, float)>& shading = nullptr)
{
    Picture picture(SCREEN_WIDTH, SCREEN_HEIGHT);
    picture.palette = palette;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            float cover = coverage(shape(x + 0.5f, y + 0.5f));
            if (cover < 0.25f)
                continue;
            float level = 0.7f + 0.18f * cover;
            if (shading)
                level *= shading(x + 0.5f, y + 0.5f);
            picture.at(x, y) = band_index(ramp, 32, level);
        }
    return picture;
}

// A mask face with bold features, as strokes of even width; halves are cut at the middle column.
float mask_face(float x, float y)
{
    float px = std::fabs(x - 160) * 1.12f, py = (y - 108) * 1.12f;
    float head = std::fabs(std::hypot(px / 0.78f, py) - 88) - 5;
    float brow = segment_distance({px, py}, {12, -38}, {58, -30}) - 4;
    float eye = std::fabs(std::hypot((px - 36) / 1.6f, py + 16) - 9) - 3.5f;
    float pupil = std::hypot(px - 36, py + 16) - 4;
    float nose = segment_distance({px, py}, {0, -20}, {10, 22}) - 3;
    float mouth = std::fabs(std::hypot(px / 2.2f, py - 30) - 14) - 3.5f;
    mouth = std::max(mouth, -(py - 34));
    float cheek = std::fabs(segment_distance({px, py}, {48, 14}, {62, 40}) - 2) - 1.5f;
    float crown = 1e9f;
    for (int k = 0; k < 4; ++k) {
        float angle = -PI / 2 + (k + 0.5f) * 0.3f;
        Point2 base{std::cos(angle) * 88 * 0.78f, std::sin(angle) * 88}, tip{base.x * 1.18f, base.y * 1.18f};
        crown = std::min(crown, segment_distance({px, py}, base, tip) - 4);
    }
    return std::min({head, brow, eye, pupil, nose, mouth, cheek, crown});
}

// A sun wheel of rings and spokes; `quarter` 1..4 keeps one quarter, clockwise from the top right.
float sun_wheel(float x, float y, int quarter)
{
    float px = x - 160, py = y - 100;
    float r = std::hypot(px, py), angle = std::atan2(py, px);
    float rings = std::min({std::fabs(r - 90) - 4, std::fabs(r - 66) - 3, std::fabs(r - 30) - 6});
    float spoke_angle = std::fmod(angle + 2 * PI, PI / 8) - PI / 16;
    float spokes = std::max(std::fabs(spoke_angle) * r - 3.5f, std::max(36 - r, r - 62));
    float teeth = std::max(std::fabs(std::fmod(angle + 2 * PI, PI / 12) - PI / 24) * r - 4, std::max(94 - r, r - 99));
    float wheel = std::min({rings, spokes, teeth});
    // Quarter k covers angles from -90 + 90 (k - 1) degrees clockwise on the screen (y down).
    float start = -PI / 2 + (quarter - 1) * PI / 2;
    float rel = std::fmod(angle - start + 4 * PI, 2 * PI);
    float outside = rel < PI / 2 ? 0 : 1e9f;
    return std::max(wheel, outside);
}

float yin_yang(float x, float y, bool light_half)
{
    float px = x - 160, py = y - 100, R = 86;
    float disc = std::hypot(px, py) - R;
    // The light half: the right half of the disc, plus the upper small disc, minus the lower small disc.
    float right = -px;
    float upper = std::hypot(px, py + R / 2) - R / 2, lower = std::hypot(px, py - R / 2) - R / 2;
    float light = std::max(std::min(std::max(disc, right), upper), -lower);
    float dot_upper = std::hypot(px, py + R / 2) - R / 7, dot_lower = std::hypot(px, py - R / 2) - R / 7;
    if (light_half)
        return std::min(std::max(light, -dot_upper), dot_lower);
    float dark = std::max(disc, -light);
    return std::min(std::max(dark, -dot_lower), dot_upper) + 1.5f;  // a hair apart from the light half
}

float arrow(float x, float y)
{
    Contour shape = {{40, 78}, {190, 78}, {190, 36}, {290, 100}, {190, 164}, {190, 122}, {40, 122}};
    float body = polygon_distance({x, y}, shape);
    // Speed lines behind the arrow.
    float lines = 1e9f;
    for (int k = 0; k < 3; ++k)
        lines = std::min(lines, segment_distance({x, y}, {10.0f + k * 6, 56.0f + k * 44}, {30.0f + k * 6, 56.0f + k * 44}) - 3);
    return std::min(std::fabs(body) - 4, lines);
}

// Two objects at the origin seen from a little below (the scene pushes each 320 away along +z, and brings
// the first back 480 toward the camera before the second takes over): a long fluted spindle that the scene
// shows as wire, flat, Gouraud and textured, and a toothed ring that it maps from above itself. Both are
// large and far from round, so that every turn sweeps their ends and lobes across the screen and the
// decay leaves broad trails. Pushed away, the spindle is about 180 px long and the ring 160 px across;
// brought back, the spindle's tips stay well in front of the camera.
const SceneCamera TRAILS_CAMERA{{0, -85, -896}, {0, 0, 0}, 100};
constexpr float SPINDLE_HALF_LENGTH = 262, SPINDLE_RADIUS = 100;
constexpr int SPINDLE_AROUND = 32, SPINDLE_RINGS = 24, SPINDLE_FLUTES = 6;
constexpr float RING_INNER = 112, RING_OUTER = 178, RING_TIP = 232, RING_THICKNESS = 44;
constexpr int RING_TEETH = 12, RING_STEPS_PER_TOOTH = 8;

// Where a point of the spindle lies: `around` 0..1 about its long axis (x), `along` 0..1 from tip to tip.
// Six flutes wind a twelfth of a turn along it, and its tips are pointed.
V3 spindle_point(float around, float along)
{
    float phi = PI * along, theta = 2 * PI * around;
    float swell = std::pow(std::max(0.0f, std::sin(phi)), 0.7f);  // sin(pi) rounds below zero
    float flute = 1 + 0.26f * std::cos(SPINDLE_FLUTES * theta + 1.6f * std::cos(phi));
    float r = SPINDLE_RADIUS * swell * flute;
    return {SPINDLE_HALF_LENGTH * std::cos(phi), r * std::cos(theta), r * std::sin(theta)};
}

// The spindle, with the around-and-along position of every vertex for its texture.
struct Spindle {
    Mesh mesh;
    std::vector<float> around, along;
};

Spindle trails_spindle()
{
    Spindle s;
    auto add = [&](float a, float t) {
        s.mesh.vertices.push_back(spindle_point(a, t));
        s.around.push_back(a);
        s.along.push_back(t);
    };
    add(0, 0);
    for (int r = 1; r < SPINDLE_RINGS; ++r)
        for (int a = 0; a < SPINDLE_AROUND; ++a)
            add(static_cast<float>(a) / SPINDLE_AROUND, static_cast<float>(r) / SPINDLE_RINGS);
    add(0, 1);
    auto at = [&](int r, int a) { return static_cast<uint16_t>(1 + (r - 1) * SPINDLE_AROUND + (a % SPINDLE_AROUND)); };
    uint16_t last = static_cast<uint16_t>(s.mesh.vertices.size() - 1);
    for (int a = 0; a < SPINDLE_AROUND; ++a) {
        s.mesh.faces.push_back({0, at(1, a), at(1, a + 1)});
        s.mesh.faces.push_back({last, at(SPINDLE_RINGS - 1, a + 1), at(SPINDLE_RINGS - 1, a)});
        s.mesh.edge_flags.push_back(7);
        s.mesh.edge_flags.push_back(7);
    }
    for (int r = 1; r < SPINDLE_RINGS - 1; ++r)
        for (int a = 0; a < SPINDLE_AROUND; ++a) {
            // Quads split along a hidden diagonal.
            s.mesh.faces.push_back({at(r, a), at(r + 1, a), at(r + 1, a + 1)});
            s.mesh.faces.push_back({at(r, a), at(r + 1, a + 1), at(r, a + 1)});
            s.mesh.edge_flags.push_back(6);
            s.mesh.edge_flags.push_back(3);
        }
    return s;
}

// A toothed ring, flat on both sides, lying across the camera's view: its flat faces are lit evenly up to
// their edges, so the teeth stay bright where they sweep over the black, even when the scene turns the ring
// only about its own axis. Every flat face and wall has vertices of its own, so the edges stay sharp.
Mesh trails_ring()
{
    Mesh mesh;
    auto at_angle = [](float r, float angle, float z) { return V3{r * std::cos(angle), r * std::sin(angle), z}; };
    auto quad = [&](V3 a, V3 b, V3 c, V3 d) {  // counter-clockwise seen from outside
        uint16_t i = static_cast<uint16_t>(mesh.vertices.size());
        for (V3 p : {a, b, c, d})
            mesh.vertices.push_back(p);
        mesh.faces.push_back({i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
        mesh.faces.push_back({i, static_cast<uint16_t>(i + 2), static_cast<uint16_t>(i + 3)});
        mesh.edge_flags.push_back(6);
        mesh.edge_flags.push_back(3);
    };
    const float half = RING_THICKNESS / 2;
    const int steps = RING_TEETH * RING_STEPS_PER_TOOTH;
    auto angle = [&](int k) { return 2 * PI * static_cast<float>(k) / static_cast<float>(steps); };
    // A step is under a tooth when it lies in the middle part of its tooth's period.
    auto tooth = [&](int k) {
        int phase = k % RING_STEPS_PER_TOOTH;
        return phase >= RING_STEPS_PER_TOOTH / 4 && phase < RING_STEPS_PER_TOOTH * 3 / 4;
    };
    for (int k = 0; k < steps; ++k) {
        float a0 = angle(k), a1 = angle(k + 1);
        float r_out = tooth(k) ? RING_TIP : RING_OUTER;
        for (float z : {-half, half}) {
            // Front (z < 0, toward the camera) and back faces, as two bands from the inner edge outward.
            const float radii[4] = {RING_INNER, (RING_INNER + RING_OUTER) / 2, RING_OUTER, r_out};
            for (int band = 0; band < 3; ++band) {
                if (radii[band + 1] <= radii[band])
                    continue;
                V3 p00 = at_angle(radii[band], a0, z), p01 = at_angle(radii[band], a1, z);
                V3 p10 = at_angle(radii[band + 1], a0, z), p11 = at_angle(radii[band + 1], a1, z);
                if (z < 0)
                    quad(p00, p01, p11, p10);
                else
                    quad(p00, p10, p11, p01);
            }
        }
        // Inner wall, facing the axis; outer wall at the rim or the tooth's tip.
        quad(at_angle(RING_INNER, a0, -half), at_angle(RING_INNER, a0, half), at_angle(RING_INNER, a1, half),
             at_angle(RING_INNER, a1, -half));
        quad(at_angle(r_out, a0, -half), at_angle(r_out, a1, -half), at_angle(r_out, a1, half),
             at_angle(r_out, a0, half));
        // A tooth's flank where the outline steps out or in.
        if (tooth(k) != tooth(k + 1)) {
            float r0 = RING_OUTER, r1 = RING_TIP;
            bool rising = !tooth(k);  // the next step starts a tooth: the flank faces back along the turn
            V3 a = at_angle(r0, a1, -half), b = at_angle(r1, a1, -half), c = at_angle(r1, a1, half),
               d = at_angle(r0, a1, half);
            if (rising)
                quad(a, b, c, d);
            else
                quad(a, d, c, b);
        }
    }
    return mesh;
}

// The gold plates wrapped three times around the spindle (six plates, one a flute) and twice from tip to
// tip.
std::vector<FaceUv> spindle_texcoords(const Spindle& s)
{
    constexpr float TURN = 768;
    std::vector<FaceUv> faces;
    const size_t last = s.mesh.vertices.size() - 1;
    for (const auto& face : s.mesh.faces) {
        FaceUv uv;
        float around[3];
        bool tip[3];
        for (int k = 0; k < 3; ++k) {
            tip[k] = face[k] == 0 || face[k] == last;
            around[k] = s.around[face[k]] * TURN;
            uv.v[k] = s.along[face[k]] * 512;
        }
        // The seam: a face that closes the circle takes its last corner's place as a whole turn.
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                if (!tip[k] && !tip[j] && around[j] - around[k] > TURN / 2)
                    around[k] += TURN;
        for (int k = 0; k < 3; ++k) {
            // A tip takes the middle of its neighbours' positions around.
            uv.u[k] = tip[k] ? (around[(k + 1) % 3] + around[(k + 2) % 3]) / 2 : around[k];
        }
        faces.push_back(uv);
    }
    return faces;
}

// One object as the scene shows it for most of its time: pushed 320 away and turned.
Picture preview_object(const std::vector<uint8_t>& scene, const std::vector<uint8_t>& texcoords, const Picture& gold,
                       const Picture& shades, int object)
{
    EngineStage stage(scene);
    stage.set_texture_picture(1, gold);
    set_shade_table(shades.pixels.data());
    set_light_scale(64);
    set_two_sided(0);
    stage.load_texcoords(texcoords, 0);
    map_object_planar(1, stage.vertices(), 5.0f);
    for (int i = 0; i < 2; ++i) {
        set_object_colour(i, 1);
        set_object_fill_mode(i, FILL_TEXTURE_GOURAUD);
    }
    stage.move(object, {0, 0, 320});
    if (object == 0)
        stage.spin(0, 30, 50, 20);
    else
        stage.spin(1, 40, 0, 0);
    ViewCamera camera = stage.loaded_camera();
    return stage.draw(camera, camera.position, gold.palette, nullptr, {object});
}

void add_run_length(SceneArt& art, const std::string& name, const Picture& picture)
{
    art.add(name, encode_run_length_picture(picture.pixels));
    art.preview(name, to_rgb(picture));
}

SceneArt make_trails_scene()
{
    SceneArt art;
    Palette palette = band_palette();

    art.add_gif("mo.gif", paint_ringed_planet(palette));
    art.add_gif("yocheck.gif", paint_twisted_checks(palette));
    Picture gold = quantise(paint_gold_plates(palette), palette, GOLD + 1, 255, 0.6f);
    art.add_gif("yellow.gif", gold);

    // The scene draws textures at light scale 64, so only rows 0 to 64 are ever read: they follow the shade
    // rule for 64 levels, which reaches full brightness at row 52, and the rows above repeat row 64. Fully
    // lit textures start their trails at the bright end of the gold ramp, and the trails last longer.
    Picture shades(256, 129);
    shades.palette = palette;
    shades.pixels = shade_rows(palette, 64);
    const std::vector<uint8_t> brightest(shades.pixels.begin() + 64 * 256, shades.pixels.end());
    for (int row = 65; row <= 128; ++row)
        shades.pixels.insert(shades.pixels.end(), brightest.begin(), brightest.end());
    art.add_gif("fuzzy.lzw", shades);

    Spindle spindle = trails_spindle();
    std::vector<uint8_t> scene =
        encode_scene({{"Ellipsoid", spindle.mesh}, {"Ring", trails_ring()}}, TRAILS_CAMERA);
    std::vector<uint8_t> texcoords = encode_texcoords(spindle_texcoords(spindle));
    art.preview("ellip.3ds spindle", to_rgb(preview_object(scene, texcoords, gold, shades, 0)));
    art.preview("ellip.3ds ring", to_rgb(preview_object(scene, texcoords, gold, shades, 1)));
    art.add("ellip.3ds", std::move(scene));
    art.add("yellow.txt", std::move(texcoords));

    Palette greys = grey_palette();
    art.add("greypal.pal", encode_palette_file(greys));
    // Both palettes as swatches: the colours of the band palette above the greys.
    Picture swatches(256, 48);
    for (int i = 0; i < 256 * 48; ++i)
        swatches.pixels[i] = static_cast<uint8_t>(i % 256);
    RgbImage both = to_rgb(swatches, palette);
    RgbImage grey_rows = to_rgb(swatches, greys);
    for (int y = 24; y < 48; ++y)
        for (int x = 0; x < 256; ++x)
            both.at(x, y) = grey_rows.at(x, y);
    art.preview("greypal.pal", both);

    auto lit_from_left = [](float x, float) { return 0.85f + 0.15f * (1 - x / SCREEN_WIDTH); };
    add_run_length(art, "mit1.cmp", paint_shape(palette, RED, [](float x, float y) {
                       return std::max(mask_face(x, y), x - 160);
                   }));
    add_run_length(art, "mit2.cmp", paint_shape(palette, BLUE, [](float x, float y) {
                       return std::max(mask_face(x, y), 160 - x);
                   }));
    const int quarter_ramps[4] = {GREEN, VIOLET, BLUE, RED};
    const char* quarter_names[4] = {"t1.cmp", "t2.cmp", "t3.cmp", "t4.cmp"};
    for (int quarter = 1; quarter <= 4; ++quarter)
        add_run_length(art, quarter_names[quarter - 1],
                       paint_shape(palette, quarter_ramps[quarter - 1],
                                   [quarter](float x, float y) { return sun_wheel(x, y, quarter); }));

    std::vector<Contour> logo = text_contours(SANS_BOLD, 1.0f, "KESTLE/2");
    float logo_width = 0;
    for (const Contour& c : logo)
        for (Point2 p : c)
            logo_width = std::max(logo_width, p.x);
    float scale = 290 / logo_width;
    Mask logo_mask = contours_mask(logo, SCREEN_WIDTH, SCREEN_HEIGHT, scale, 15, 100 + scale * 0.5f);
    // Font outlines have y upward; the mask above is drawn flipped, so mirror its rows.
    Picture kesmono(SCREEN_WIDTH, SCREEN_HEIGHT);
    kesmono.palette = palette;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            float cover = logo_mask.at(x, SCREEN_HEIGHT - 1 - y);
            if (cover >= 0.25f)
                kesmono.at(x, y) = band_index(GOLD, 128, 0.7f + 0.1f * cover);
        }
    add_run_length(art, "kesmono.cmp", kesmono);
    add_run_length(art, "tarrow.cmp", paint_shape(palette, GREEN, arrow, lit_from_left));
    Picture yinyang = paint_shape(palette, BLUE, [](float x, float y) { return yin_yang(x, y, true); });
    Picture dark_half = paint_shape(palette, VIOLET, [](float x, float y) { return yin_yang(x, y, false); });
    for (size_t i = 0; i < yinyang.pixels.size(); ++i)
        if (yinyang.pixels[i] == 0)
            yinyang.pixels[i] = dark_half.pixels[i];
    add_run_length(art, "yinyang.cmp", yinyang);
    return art;
}

const SceneRegistration registration("kestle.000", 50, "trails", make_trails_scene);

}  // namespace
}  // namespace forge
