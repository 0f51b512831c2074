// The planet-scan part's terminal: the terminal font, the two pictures of the computer terminal (its
// greeting screen and its empty display window) and the height map of the landscape scan. The scan draws
// heights as colour indices through the terminal's palette, so all three carry one colour table: entries
// 1..200 are the scanner's ramp from dark green through cyan to white, the terminal's own colours lie above
// it, and the text colour 246 is a bright phosphor green outside the ramp.
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "platform/show_constants.h"
#include "tools/forge/art/kit/engine_view.h"
#include "tools/forge/art/kit/lettering.h"
#include "tools/forge/art/kit/noise.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/art/kit/scene_art.h"
#include "tools/forge/art/kit/shapes.h"
#include "tools/forge/system/freetype_face.h"
#include "tools/writers/cel_writer.h"
#include "tools/writers/gif_writer.h"
#include "tools/writers/vfn_writer.h"

namespace forge {
namespace {

constexpr int RAMP_FIRST = 1, RAMP_LAST = 200;  // heights of the scan, drawn as these colours
constexpr int RAMP_BRIGHT = 64;                  // the ramp reaches pale cyan here and then runs on to white
constexpr int TEXT = 246;
const Rgb TEXT_COLOUR = rgb8(110, 255, 140);
// The display window the screens type into and the scan draws in (inclusive corners).
constexpr int WIN_LEFT = 39, WIN_TOP = 33, WIN_RIGHT = 277, WIN_BOTTOM = 150;

// ---- The terminal font ----------------------------------------------------------------------------------

constexpr int FONT_PIXELS = 12;
constexpr int FONT_ROWS = 13;
constexpr int BASELINE = 10;  // the row under the capitals, where the screens put the cursor bar
const char* const MONO_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// A crisp monospaced terminal face, hinted to whole pixels and rendered without smoothing.
VfnFont terminal_font()
{
    FreeTypeFace face(MONO_BOLD, FONT_PIXELS);
    VfnFont font;
    font.description = "DIGITAL 7x13";
    int cell_top = face.ascender() - BASELINE;
    for (int code = 32; code <= 126; ++code) {
        face.render(static_cast<unsigned long>(code), true);
        const FT_GlyphSlot glyph = face.face()->glyph;
        VfnGlyph& cell = font.glyphs[code];
        cell.width = static_cast<int>(glyph->advance.x >> 6);
        cell.height = FONT_ROWS;
        cell.pixels.assign(static_cast<size_t>(cell.width) * cell.height, 0);
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column) {
                int x = glyph->bitmap_left + static_cast<int>(column);
                int y = face.ascender() - glyph->bitmap_top + static_cast<int>(row) - cell_top;
                bool set = bitmap.buffer[row * bitmap.pitch + column / 8] & (0x80 >> (column % 8));
                if (set && x >= 0 && x < cell.width && y >= 0 && y < cell.height)
                    cell.pixels[static_cast<size_t>(y) * cell.width + x] = 1;
            }
    }
    return font;
}

// Draws text as the show's text output does in its both-colours mode (cells painted in colour 0 behind
// the set pixels) or over the picture; returns the x after the last character.
int type_text(Picture& picture, const VfnFont& font, int x, int y, std::string_view text, uint8_t colour,
              bool paint_cells)
{
    for (char ch : text) {
        const VfnGlyph& glyph = font.glyphs[static_cast<unsigned char>(ch) & 127];
        for (int gy = 0; gy < glyph.height; ++gy)
            for (int gx = 0; gx < glyph.width; ++gx) {
                int px = x + gx, py = y + gy;
                if (px < 0 || py < 0 || px >= picture.width || py >= picture.height)
                    continue;
                if (glyph.pixels[static_cast<size_t>(gy) * glyph.width + gx])
                    picture.at(px, py) = colour;
                else if (paint_cells)
                    picture.at(px, py) = 0;
            }
        x += glyph.width;
    }
    return x;
}

// ---- The palette ----------------------------------------------------------------------------------------

void put_scanner_ramp(Palette& palette)
{
    // The scan's terrain lies mostly between heights 5 and 65, so the ramp climbs fast there and then
    // runs on to white for the few peaks above.
    put_ramp(palette, RAMP_FIRST, RAMP_BRIGHT - RAMP_FIRST + 1,
             {rgb8(0, 30, 12), rgb8(0, 80, 34), rgb8(10, 140, 64), rgb8(20, 196, 124), rgb8(70, 228, 214),
              rgb8(170, 246, 250)});
    put_ramp(palette, RAMP_BRIGHT + 1, RAMP_LAST - RAMP_BRIGHT, {rgb8(176, 248, 250), rgb8(255, 255, 255)});
}

// The ramp entry at a level 0..1 from its darkest green to its pale cyan.
uint8_t ramp_index(float level)
{
    return static_cast<uint8_t>(RAMP_FIRST + std::lround(std::clamp(level, 0.0f, 1.0f) * (RAMP_BRIGHT - RAMP_FIRST)));
}

// ---- The terminal picture --------------------------------------------------------------------------------

float rounded_box(float x, float y, float left, float top, float right, float bottom, float radius)
{
    float cx = (left + right) / 2, cy = (top + bottom) / 2;
    float hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// A bevelled slab: lit along its upper left edge, shadowed along its lower right.
// (gx, gy) is the outward gradient of the slab's distance.
Rgb bevel(Rgb base, float distance, float width, float gx, float gy)
{
    float edge = 1 - smoothstep(0.0f, width, -distance);
    float facing = std::clamp(-(gx + gy) * 0.7f, -1.0f, 1.0f);
    return base * (1 + 0.45f * edge * facing);
}

// The terminal in true colour with its display window black: a heavy monitor case in warm grey on a dark
// console, the screen sunk into a recessed bezel, a label plate, status lamps and a keyboard below.
RgbImage paint_terminal()
{
    RgbImage image(SCREEN_WIDTH, SCREEN_HEIGHT);
    Mask label = render_text(SANS_BOLD, 8, "SURVEY SYSTEM 2", 1, 0);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // The room: a dark blue wall with a faint glow from the screen.
            float glow = std::exp(-std::hypot(px - 158, py - 92) / 120);
            Rgb c = mix(rgb8(10, 14, 24), rgb8(26, 34, 52), glow);
            c = c * (0.9f + 0.1f * fractal_noise(px / 20, py / 20, 0, 3, 0.5f, 841));
            // The case.
            float e = 0.5f;
            auto case_d = [](float qx, float qy) { return rounded_box(qx, qy, 8, 6, 310, 180, 14); };
            float d = case_d(px, py);
            if (d < 0.5f) {
                float gx = (case_d(px + e, py) - case_d(px - e, py)), gy = (case_d(px, py + e) - case_d(px, py - e));
                Rgb plastic = mix(rgb8(150, 146, 132), rgb8(178, 174, 158), 1 - py / SCREEN_HEIGHT);
                plastic = plastic * (0.96f + 0.05f * fractal_noise(px / 3, py / 3, 0, 2, 0.5f, 842));
                c = mix(c, bevel(plastic, d, 5, gx, gy), coverage(d));
                // Recessed bezel: the inner frame, shaded the other way round (it sinks in).
                auto bezel_d = [](float qx, float qy) { return rounded_box(qx, qy, 24, 20, 292, 162, 10); };
                float b = bezel_d(px, py);
                if (b < 0.5f) {
                    float bx = bezel_d(px + e, py) - bezel_d(px - e, py), by = bezel_d(px, py + e) - bezel_d(px, py - e);
                    Rgb dark = rgb8(62, 62, 60) * (0.95f + 0.05f * hash_unit(x, y, 843));
                    Rgb sunk = bevel(dark, b, 4, -bx, -by);
                    c = mix(c, sunk, coverage(b));
                    // The tube's glass, curving away beyond the window's corners.
                    float g = rounded_box(px, py, WIN_LEFT - 5, WIN_TOP - 5, WIN_RIGHT + 6, WIN_BOTTOM + 6, 9);
                    if (g < 0.5f) {
                        float depth = std::clamp(-g / 6, 0.0f, 1.0f);
                        Rgb glass = mix(rgb8(38, 48, 46), rgb8(12, 18, 16), depth);
                        // A reflection along the glass's upper left curve.
                        if (py < WIN_TOP + 2 || px < WIN_LEFT + 2)
                            glass = glass + rgb8(40, 48, 50) * (1 - depth) * 0.8f;
                        c = mix(c, glass, coverage(g));
                    }
                }
                // Under the screen: the label plate, two lamps and a row of switches.
                if (py > 166 && py < 177) {
                    float plate = rounded_box(px, py, 26, 166.5f, 124, 176.5f, 2);
                    if (plate < 0.5f)
                        c = mix(c, rgb8(46, 46, 50), coverage(plate));
                    int lx = x - 34, ly = y - 168;
                    if (lx >= 0 && ly >= 0 && lx < label.width && ly < label.height)
                        c = mix(c, rgb8(214, 200, 150), label.at(lx, ly));
                }
                float lamp1 = std::hypot(px - 250, py - 171) - 2.6f, lamp2 = std::hypot(px - 262, py - 171) - 2.6f;
                c = mix(c, rgb8(60, 255, 90), coverage(lamp1));
                c = mix(c, rgb8(255, 170, 40), coverage(lamp2));
                c += rgb8(40, 120, 50) * (0.5f * std::exp(-std::max(lamp1, 0.0f) / 2.5f));
                for (int k = 0; k < 4; ++k) {
                    float sw = rounded_box(px, py, 160.0f + k * 16, 167, 170.0f + k * 16, 175, 1.5f);
                    if (sw < 0.5f)
                        c = mix(c, py < 170 ? rgb8(110, 108, 100) : rgb8(60, 58, 54), coverage(sw));
                }
                // Vent slots on the right of the case.
                if (px > 296 && px < 304 && py > 40 && py < 140 && std::fmod(py, 6.0f) < 2)
                    c = c * 0.55f;
            }
            // The keyboard's back edge and keys at the bottom.
            if (py > 184) {
                float k = (py - 184) / 16;
                Rgb board = mix(rgb8(70, 68, 62), rgb8(110, 106, 96), k);
                float row = std::fmod(py - 186, 7.0f), col = std::fmod(px + (y / 7) * 3, 11.0f);
                bool key = py > 186 && row > 1 && col > 1.5f && px > 14 && px < 306;
                c = key ? board * (1.25f + 0.15f * (row < 3)) : board * 0.6f;
            }
            image.at(x, y) = clamp01(c);
        }
    for (int y = WIN_TOP; y <= WIN_BOTTOM; ++y)
        for (int x = WIN_LEFT; x <= WIN_RIGHT; ++x)
            image.at(x, y) = {};
    return image;
}

// The greeting: a planet under a scan grid, a sweep line and a header line, in the scanner's colours.
void paint_greeting(Picture& picture, const VfnFont& font)
{
    const float cx = 200, cy = 96, radius = 44;
    for (int y = WIN_TOP; y <= WIN_BOTTOM; ++y)
        for (int x = WIN_LEFT; x <= WIN_RIGHT; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            uint8_t c = 0;
            // The scan grid: dim lines every 16 pixels, a brighter sweep across the planet.
            if ((x - WIN_LEFT) % 16 == 8 || (y - WIN_TOP) % 16 == 8)
                c = ramp_index(0.16f);
            float dx = (px - cx) / radius, dy = (py - cy) / radius, r2 = dx * dx + dy * dy;
            if (r2 < 1) {
                float nz = std::sqrt(1 - r2);
                float light = std::clamp(-0.5f * dx - 0.4f * dy + 0.75f * nz, 0.0f, 1.0f);
                float lat = std::asin(dy), lon = std::atan2(dx, nz) + 0.6f;
                float land = fractal_noise(lon * 1.6f + 4, lat * 2.2f, 0, 4, 0.5f, 851);
                float level = 0.12f + 0.35f * light + (land > 0.05f ? 0.18f : 0);
                // Meridians and parallels of the survey grid, on the planet's face.
                float meridian = std::fabs(std::remainder(lon, std::numbers::pi_v<float> / 6)) * radius * nz;
                float parallel = std::fabs(std::remainder(lat, std::numbers::pi_v<float> / 8)) * radius;
                if (meridian < 0.7f || parallel < 0.7f)
                    level += 0.25f;
                c = ramp_index(level);
            } else if (std::fabs(std::sqrt(r2) - 1.25f) * radius < 0.6f && std::fmod(std::atan2(dy, dx) + 4, 0.35f) < 0.2f) {
                c = ramp_index(0.5f);  // the dashed ring of the orbit
            }
            // The sweep line and the target marks.
            if (std::fabs(py - 78) < 0.6f && px > cx - 70 && px < cx + 70)
                c = ramp_index(0.95f);
            if ((std::fabs(px - (cx + 18)) < 0.6f || std::fabs(py - (cy - 14)) < 0.6f) &&
                std::hypot(px - (cx + 18), py - (cy - 14)) < 9 && std::hypot(px - (cx + 18), py - (cy - 14)) > 3)
                c = ramp_index(1.0f);
            picture.at(x, y) = c;
        }
    type_text(picture, font, 44, 37, "PLANETARY SURVEY", TEXT, false);
    for (int x = 44; x < 156; ++x)
        picture.at(x, 52) = ramp_index(0.6f);
    type_text(picture, font, 44, 60, "ORBIT   3", ramp_index(0.7f), false);
    type_text(picture, font, 44, 76, "ALT   412", ramp_index(0.7f), false);
    type_text(picture, font, 44, 92, "SCAN  RDY", ramp_index(0.7f), false);
    type_text(picture, font, 44, 132, "READY_", TEXT, false);
}

// ---- The landscape scan's height map ---------------------------------------------------------------------

// Heights for a scan of 10 x 10 neighbouring samples whose window wanders a sample a frame each way
// (some 100 samples a second) from (32, 32), turning back at its bounds, and comes to rest after 500
// ticks (about 547 frames) at about (23, 91), where the patch then spins for the rest of the scene.
// - Where it wanders the land is broad and smooth: hills some 40 samples across on a rolling base, so that
//   the wander is a slow drift over land and the picture (whose top view shows only about five samples
//   across) brightens and darkens as a whole no more than twice a second; a low ripple a few samples
//   across keeps relief in every patch, too shallow and too fine to flicker (6 heights make a tenth of
//   the brightness range, and a sample of the top view is a sixth of the window across).
// - Where it comes to rest rises a massif of sharp ridges a few samples across, for the side view to turn.
// The scan lifts each sample by twice its height, and heights about 5..75 keep the turning patch inside
// the window.
constexpr float MASSIF_X = 28, MASSIF_Y = 96;  // the middle of the resting patch
constexpr float MASSIF_INNER = 14, MASSIF_OUTER = 34;  // full height within, none beyond

Picture scan_heights(const Palette& palette)
{
    Picture map(SCREEN_WIDTH, SCREEN_HEIGHT);
    map.palette = palette;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            float base = fractal_noise(x / 120.0f, y / 120.0f, 0, 2, 0.5f, 861);
            float hills = fractal_noise(x / 36.0f, y / 36.0f, 0, 2, 0.35f, 862);
            float ripple = fractal_noise(x / 2.0f, y / 2.0f, 0, 1, 0.5f, 864);
            float ridges = ridged_noise(x / 8.0f, y / 8.0f, 0, 3, 0.5f, 863);
            float massif = 1 - smoothstep(MASSIF_INNER, MASSIF_OUTER, std::hypot(x - MASSIF_X, y - MASSIF_Y));
            // The land's lowest basins are eased in above the lowest height rather than cut off flat.
            float land = 26 + 8 * base + 22 * hills;
            land = land < 14 ? 14 - 0.25f * (14 - land) : land;
            float h = (1 - massif) * (land + 5.5f * ripple) + massif * (16 + 8 * base + 40 * ridges * ridges);
            map.at(x, y) = static_cast<uint8_t>(std::clamp(std::lround(h), long(RAMP_FIRST + 4), long(RAMP_LAST)));
        }
    return map;
}

// The landscape scan as the scene draws it: a 10 x 10 grid of samples turned, squashed in depth, lifted
// by its heights and filled with Gouraud triangles whose shades are the heights, seen in the window.
void draw_scan(Picture& screen, const Picture& heights, int map_x, int map_y, int angle, int cell, int depth_div,
               int shift)
{
    constexpr int N = 10;
    EngineStage stage;
    BlockPtr work(new_block(SCREEN_WIDTH, SCREEN_HEIGHT));
    std::memset(work->pixels(), 0, SCREEN_PIXELS);
    set_draw_target(work.get());
    int cs = static_cast<int>(1024 * std::cos(angle * SHOW_PI / 180)), sn = static_cast<int>(1024 * std::sin(angle * SHOW_PI / 180));
    int half = (N * cell) >> 1;
    struct Corner {
        int x, y, h;
    };
    std::vector<Corner> grid;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            int l = -half + j * cell, h = -half + i * cell;
            int height = heights.pixels[static_cast<size_t>(map_y + i) * SCREEN_WIDTH + map_x + j];
            grid.push_back({half + ((cs * l - sn * h) >> 10), half + (sn * l + cs * h) / depth_div - 2 * height, height});
        }
    auto vertex = [&](int k) {
        return PolyVertex{static_cast<int16_t>(grid[k].x + shift), static_cast<int16_t>(grid[k].y + shift), 0, 0,
                          static_cast<int16_t>(grid[k].h)};
    };
    for (int i = 0; i < N - 1; ++i)
        for (int j = 0; j < N - 1; ++j) {
            int d = i * N + j;
            fill_gouraud_triangle({vertex(d), vertex(d + N), vertex(d + N + 1)});
            fill_gouraud_triangle({vertex(d), vertex(d + 1), vertex(d + N + 1)});
        }
    reset_draw_target();
    for (int y = WIN_TOP; y <= WIN_BOTTOM; ++y)
        for (int x = WIN_LEFT; x <= WIN_RIGHT; ++x)
            screen.at(x, y) = work->pixels()[y * SCREEN_WIDTH + x];
}

SceneArt make_terminal_scene()
{
    SceneArt art;
    VfnFont font = terminal_font();
    art.add("digital.vfn", write_vfn(font));

    RgbImage terminal = paint_terminal();
    std::vector<float> frame_mask(SCREEN_PIXELS, 1.0f);
    for (int y = WIN_TOP; y <= WIN_BOTTOM; ++y)
        for (int x = WIN_LEFT; x <= WIN_RIGHT; ++x)
            frame_mask[static_cast<size_t>(y) * SCREEN_WIDTH + x] = 0;
    Palette palette{};
    put_scanner_ramp(palette);
    std::vector<int> own;
    for (int i = RAMP_LAST + 1; i < 256; ++i)
        if (i != TEXT)
            own.push_back(i);
    PaletteSource sources[] = {{&terminal, &frame_mask, 1.0f}};
    design_palette(sources, palette, own);
    set_entry(palette, TEXT, TEXT_COLOUR);

    Picture empty = quantise(terminal, palette, own, 0.35f);
    for (int y = WIN_TOP; y <= WIN_BOTTOM; ++y)
        for (int x = WIN_LEFT; x <= WIN_RIGHT; ++x)
            empty.at(x, y) = 0;
    Picture greeting = empty;
    paint_greeting(greeting, font);
    art.add_gif("term2.gif", greeting);
    art.add_gif("term1.gif", empty);

    Picture heights = scan_heights(palette);
    art.add("lands2.cel", encode_cel(SCREEN_WIDTH, SCREEN_HEIGHT, heights.pixels, palette));
    art.preview("lands2.cel", to_rgb(heights));

    // The screens with their text, as the part types it.
    Picture scanning = empty;
    type_text(scanning, font, 40, 40, "Scanning planet for life forms", TEXT, true);
    for (int x = 40; x < 48; ++x)
        scanning.at(x, 50) = TEXT;
    art.preview("scanning", to_rgb(scanning));
    const std::pair<int, int> scans[] = {{0, 30}, {400, 120}, {520, 200}};
    for (auto [ticks, angle] : scans) {
        Picture scan = empty;
        int depth = 1096 + 10 * std::min(ticks, 401);
        int cell = ticks > 420 ? 28 : 48, shift = ticks > 420 ? 20 : -60;
        draw_scan(scan, heights, 60 + ticks / 8, 40 + ticks / 12, angle, cell, depth, shift);
        art.preview("scan t" + std::to_string(ticks), to_rgb(scan));
    }
    Picture results = empty;
    const char* lines[] = {"Scan complete", "Life forms detected", "Recommended Action:", "Capture and Disect"};
    for (int i = 0; i < 4; ++i)
        type_text(results, font, 40, 40 + 20 * i, lines[i], TEXT, true);
    art.preview("results", to_rgb(results));
    // Every character of the font at 1:1, in rows as the screens space their lines.
    Picture specimen(240, 4 * 20);
    specimen.palette = palette;
    for (int row = 0; row < 4; ++row) {
        std::string line;
        for (int code = 32 + row * 24; code < std::min(127, 32 + (row + 1) * 24); ++code)
            line += static_cast<char>(code);
        type_text(specimen, font, 4, 4 + row * 20, line, TEXT, true);
    }
    art.preview("digital.vfn", to_rgb(specimen));
    Picture capture = empty;
    type_text(capture, font, 40, 40, "Prepare to capture specimen", TEXT, true);
    art.preview("capture", to_rgb(capture));
    return art;
}

const SceneRegistration registration("kestle.002", 20, "terminal", make_terminal_scene);

}  // namespace
}  // namespace forge
