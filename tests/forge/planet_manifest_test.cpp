// Every member of "kestle.002", loaded with the show's own readers, against what the planet-scan scenes
// need of it: shared colour tables, the shade table, the terminal's window and font, the scan's heights,
// and 3D scenes whose cameras frame what the scenes show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine3d/objects.h"
#include "engine3d/scene.h"
#include "engine3d/tables.h"
#include "formats/gif.h"
#include "formats/library.h"
#include "formats/pictures.h"
#include "formats/tables.h"
#include "platform/show_constants.h"
#include "tests/forge/forged_data.h"
#include "toolkit/graphics.h"
#include "toolkit/text.h"

namespace fs = std::filesystem;

namespace {

// Loads the members of one library through the show's readers and measures the result: pixels,
// palette entries, text widths and the screen bounds of projected vertices. The library stays open
// for the whole suite, while scene, camera and draw target are process-wide, so tests clear the
// scene before loading another and reset the target after drawing. Camera paths are replayed
// through frame(), which projects the loaded scene and returns its bounds, and earth_in_view()
// works out the same view by hand for a single point. The last test writes members out as files
// and compares assimp's and ImageMagick's answers with the loaders'.
constexpr int WIN_LEFT = 39, WIN_TOP = 33, WIN_RIGHT = 277, WIN_BOTTOM = 150;
constexpr int TEXT_COLOUR = 246;

// Members are loaded by bare name, which needs this library to be the open one in each test.
class PlanetLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() { open_library_file(data_path("kestle.002").c_str()); }
    static void TearDownTestSuite() { close_library_file(); }
};

// Pairs a member with the reader for its format, so one loop can check GIF, PCX and CEL pictures
// alike.
struct SizeCase {
    const char* name;
    ForgedPicture (*load)(const char*);
    int width, height;
};

TEST_F(PlanetLibrary, EveryPictureLoadsAtTheSizeItsSceneDrawsIt)
{
    const SizeCase cases[] = {
        {"earth.gif", gif, 195, 195}, {"texture.pcx", pcx, 256, 256}, {"h256.gif", gif, 256, 256},
        {"g256.gif", gif, 256, 256},  {"term1.gif", gif, 320, 200},   {"term2.gif", gif, 320, 200},
        {"lands2.cel", cel, 320, 200},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ForgedPicture p = c.load(c.name);
        // This has to be an ASSERT, because width() and height() dereference the block.
        ASSERT_TRUE(p.block);
        EXPECT_EQ(p.width(), c.width);
        EXPECT_EQ(p.height(), c.height);
    }
}

// The ship is drawn through one shade table while the globe's and the landscape's colours are on show.
TEST_F(PlanetLibrary, SpaceAndSurfaceShareOnePaletteWithStarWhiteBlackAndAFreeSkyEntry)
{
    ForgedPicture texture = pcx("texture.pcx");
    for (const char* name : {"earth.gif", "h256.gif", "g256.gif"})
        EXPECT_EQ(gif(name).palette, texture.palette) << name;
    const Palette& p = texture.palette;
    EXPECT_EQ(p[0] + p[1] + p[2], 0) << "colour 0 is black";
    // Components are 6-bit, so 63 is full brightness and 60 leaves a little room.
    for (int k = 0; k < 3; ++k)
        EXPECT_GE(p[63 * 3 + k], 60) << "the stars' colour 63 is a bright white";
    // The height map h256.gif is left out: its pixels are heights, which another test wants to
    // reach 250 or more, so 255 is allowed there.
    for (const char* name : {"earth.gif", "g256.gif"}) {
        ForgedPicture picture = gif(name);
        for (int i = 0; i < picture.width() * picture.height(); ++i)
            ASSERT_NE(picture.block->pixels()[i], 255) << name << ": entry 255 is the fly-by's sky";
    }
    for (int i = 0; i < 256 * 256; ++i)
        ASSERT_NE(texture.block->pixels()[i], 255) << "texture: entry 255 is the fly-by's sky";
}

TEST_F(PlanetLibrary, ShadeTableIsTheEnginesRuleForThePartPalette)
{
    Palette part{};
    gif("earth.gif");
    BlockPtr texture(load_pcx("texture.pcx", part));  // overwrites the Earth's colours, as the part does
    auto member = load_member("shade.dat");
    ASSERT_TRUE(member);
    // 16640 is 65 * 256, which is 256 bytes more than 64 * 256.
    EXPECT_EQ(member->size(), 16640u);
    std::vector<uint8_t> rows(16640);
    fill_shade_rows(64, part, rows);
    // A plain comparison reports just true or false, where EXPECT_EQ would print the contents of
    // both tables.
    EXPECT_TRUE(rows == *member);
}

TEST_F(PlanetLibrary, EarthIsASolidDiscCentredOnItsSpriteOriginWithTransparentSurround)
{
    ForgedPicture earth = gif("earth.gif");
    int holes = 0, outside_ink = 0;
    for (int y = 0; y < 195; ++y)
        for (int x = 0; x < 195; ++x) {
            // The picture is 195 pixels wide, so its middle pixel is (195 - 1) / 2 = 97. Inside
            // radius 88 colour 0 is forbidden and beyond 97.5 it is required; the ring between is
            // left unchecked, so the rim may be soft or uneven. The corner (0, 0) lies at about
            // 137 and must be transparent.
            float r = std::hypot(x - 97.0f, y - 97.0f);
            if (r < 88)
                holes += earth.at(x, y) == 0;
            if (r > 97.5f)
                outside_ink += earth.at(x, y) != 0;
        }
    EXPECT_EQ(holes, 0) << "colour 0 inside the disc would let the stars through";
    EXPECT_EQ(outside_ink, 0);
    // Oceans, land and clouds: blue, green or brown, and white all show on the day side.
    int blue = 0, green = 0, white = 0;
    for (int y = 10; y < 185; ++y)
        for (int x = 10; x < 185; ++x) {
            int c = earth.at(x, y);
            int r = earth.palette[c * 3], g = earth.palette[c * 3 + 1], b = earth.palette[c * 3 + 2];
            // Blue and green exclude each other, but white can overlap either: (50, 52, 63) counts
            // as both blue and white. Black surround pixels inside the box count as none of the
            // three.
            blue += b > r + 8 && b > g;
            green += g > b && g >= r;
            white += r > 40 && g > 40 && b > 40;
        }
    EXPECT_GT(blue, 3000);
    EXPECT_GT(green, 800);
    EXPECT_GT(white, 600);
}

TEST_F(PlanetLibrary, SurfaceMapsUseTheWholeHeightRangeAndWrap)
{
    ForgedPicture heights = gif("h256.gif");
    int lowest = 255, highest = 0, inside = 0, across = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            lowest = std::min<int>(lowest, heights.at(x, y));
            highest = std::max<int>(highest, heights.at(x, y));
            // Finds the largest step between neighbours. The second line swaps the coordinates, so
            // the same loop also covers the vertical neighbours; x stops at 254 because x + 1 is
            // read.
            if (x < 255) {
                inside = std::max(inside, std::abs(heights.at(x + 1, y) - heights.at(x, y)));
                inside = std::max(inside, std::abs(heights.at(y, x + 1) - heights.at(y, x)));
            }
        }
    // When the map repeats, column 255 lies next to column 0 and row 255 next to row 0. These
    // steps are measured apart so they can be held against the steps inside.
    for (int i = 0; i < 256; ++i) {
        across = std::max(across, std::abs(heights.at(0, i) - heights.at(255, i)));
        across = std::max(across, std::abs(heights.at(i, 0) - heights.at(i, 255)));
    }
    EXPECT_LE(lowest, 5);
    EXPECT_GE(highest, 250);
    EXPECT_LE(across, inside) << "the maps repeat every 256 texels without a seam";
}

TEST_F(PlanetLibrary, TerminalPicturesAndTheScanHeightsShareOneScannerPalette)
{
    ForgedPicture empty = gif("term1.gif"), greeting = gif("term2.gif"), heights = cel("lands2.cel");
    EXPECT_EQ(greeting.palette, empty.palette);
    EXPECT_EQ(heights.palette, empty.palette);

    // The window of the empty screen is colour 0; the greeting shows something in it.
    int shown = 0;
    // The window's edges are inclusive, so it is 239 x 118 = 28202 pixels, and the greeting has to
    // fill at least about 7 percent of them.
    for (int y = WIN_TOP; y <= WIN_BOTTOM; ++y)
        for (int x = WIN_LEFT; x <= WIN_RIGHT; ++x) {
            ASSERT_EQ(empty.at(x, y), 0) << x << "," << y;
            shown += greeting.at(x, y) != 0;
        }
    EXPECT_GT(shown, 2000);
    // Around the window the two pictures are the same terminal.
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (x < WIN_LEFT || x > WIN_RIGHT || y < WIN_TOP || y > WIN_BOTTOM)
                differing += greeting.at(x, y) != empty.at(x, y);
    EXPECT_EQ(differing, 0);

    // Heights the scan draws are a ramp from dark to bright that leaves the text colour out.
    int lowest = 255, highest = 0;
    for (int i = 0; i < 320 * 200; ++i) {
        lowest = std::min<int>(lowest, heights.block->pixels()[i]);
        highest = std::max<int>(highest, heights.block->pixels()[i]);
    }
    // Heights start at 1 so that the lowest ground still differs from colour 0, the empty window.
    EXPECT_GE(lowest, 1);
    EXPECT_LT(highest, TEXT_COLOUR);
    const Palette& p = empty.palette;
    // Neighbouring entries may be equally bright, and 0.01 allows for float rounding. The loop
    // stops before the highest entry because it reads i + 1.
    for (int i = lowest; i < highest; ++i)
        EXPECT_LE(luma(p, i), luma(p, i + 1) + 0.01f) << "ramp entry " << i;
    // The weights in luma() add up to 1, so brightness runs from 0 to 63 and these limits are
    // about a third and over two thirds of it.
    EXPECT_LT(luma(p, lowest), 20);
    EXPECT_GT(luma(p, highest), 45);
    EXPECT_GT(luma(p, TEXT_COLOUR), 45) << "the typed text is bright";
}

// The scan reads 10 x 10 neighbouring heights from origins 9..301 x 29..151 and lifts each by twice its
// height: every patch must have relief, and none may lift the patch far out of the window.
TEST_F(PlanetLibrary, EveryScanPatchHasReliefAndStaysNearTheWindow)
{
    ForgedPicture heights = cel("lands2.cel");
    int flattest = 255, tallest = 0;
    // The furthest patch ends at column 301 + 9 = 310 and row 151 + 9 = 160, so no read leaves the
    // 320 x 200 picture.
    for (int oy = 29; oy <= 151; ++oy)
        for (int ox = 9; ox <= 301; ++ox) {
            int lo = 255, hi = 0;
            for (int i = 0; i < 10; ++i)
                for (int j = 0; j < 10; ++j) {
                    lo = std::min<int>(lo, heights.at(ox + j, oy + i));
                    hi = std::max<int>(hi, heights.at(ox + j, oy + i));
                }
            // The flattest value is the smallest difference within one patch, while the tallest is
            // a single maximum over all patches.
            flattest = std::min(flattest, hi - lo);
            tallest = std::max(tallest, hi);
        }
    // With heights doubled on screen, a difference of 6 becomes 12 rows of relief.
    EXPECT_GE(flattest, 6);
    // Zoomed out, the patch's middle row sits at 160 - 2 x height: above row 33 for heights up to 63.
    EXPECT_LE(tallest, 110);
}

// Width in pixels of a text in a VFN font held in memory.
int text_width(const Font& font, const std::string& text)
{
    // Offsets and widths in the font are little-endian 16-bit words, put together by hand so that
    // odd addresses work.
    auto u16 = [&](size_t at) { return font.bytes[at] | (font.bytes[at + 1] << 8); };
    int width = 0;
    // Follows three steps for each character: the word at byte 15 is the offset of a table, the
    // table's word at 2 * c is the offset of the glyph, and the glyph's first word is its width.
    // For 'A', code 65, the entry lies 130 bytes into the table. The text must be plain ASCII,
    // since a negative char would turn into a huge index.
    for (char c : text)
        width += u16(static_cast<size_t>(u16(u16(15) + 2 * static_cast<size_t>(c))));
    return width;
}

TEST_F(PlanetLibrary, TerminalFontTypesEveryLineOfTheScreensInsideTheWindow)
{
    std::unique_ptr<Font, void (*)(Font*)> font(load_font("digital.vfn"), free_font);
    ASSERT_TRUE(font);
    BlockPtr screen(new_block(320, 200));
    // The value 7 differs from the text colour and marks pixels that drawing has left alone, which
    // the check after the loop relies on.
    std::memset(screen->pixels(), 7, 320 * 200);
    set_draw_target(screen.get());
    set_text_color(TEXT_COLOUR);
    set_text_mode(TEXT_BOTH);
    const char* lines[] = {"Scanning planet for life forms", "Prepare to capture specimen", "Scan complete",
                           "Life forms detected", "Recommended Action:", "Capture and Disect"};
    int y = 40;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // The last pixel of a line starting at 40 is 40 + width - 1, so a line may be at most 238
        // pixels wide.
        EXPECT_LE(40 + text_width(*font, line) - 1, WIN_RIGHT);
        draw_string(40, static_cast<int16_t>(y), font.get(), line);
        int inked = 0;
        for (int row = y; row < y + 20; ++row)
            for (int x = 40; x <= WIN_RIGHT; ++x)
                inked += screen->pixels()[row * 320 + x] == TEXT_COLOUR;
        // This asks for more than five inked pixels per character on average, spaces included:
        // "Scan complete" has 13 characters and needs over 65.
        EXPECT_GT(inked, 10 * static_cast<int>(std::strlen(line)) / 2) << "every letter is drawn";
        y += 20;
    }
    reset_draw_target();
    // The lines are 20 rows apart: a glyph taller than that would paint over the next line's cells, and
    // nothing is painted outside the window.
    for (int row = 0; row < 200; ++row)
        for (int x = 0; x < 320; ++x)
            if (x < 40 || x > WIN_RIGHT || row < 40 || row >= 40 + 20 * 6) {
                // Six lines of 20 rows take up rows 40 to 159, so everything outside them must
                // still hold the fill value.
                ASSERT_EQ(screen->pixels()[row * 320 + x], 7) << x << "," << row;
            }
    // Runs over printable ASCII, 32 to 126. The space needs a width too, or words would run
    // together.
    for (int c = 32; c < 127; ++c)
        EXPECT_GT(text_width(*font, std::string(1, static_cast<char>(c))), 0) << "character " << c;
}

// Both face limits are inclusive.
struct SceneCase {
    const char* name;
    int min_faces, max_faces;
};

TEST_F(PlanetLibrary, ScenesLoadOneObjectWithItsCameraAndTheShipItsTextureCoordinates)
{
    const SceneCase cases[] = {{"ship2.3ds", 300, 3000}, {"cman.3ds", 2000, 4000}};
    std::vector<Vertex3D> vertices(MAX_SCENE_VERTICES);
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear_scene();
        load_3ds(c.name, vertices);
        const Scene3D& scene = scene3d();
        EXPECT_EQ(scene.object_count, 1);
        EXPECT_GE(scene.face_count, c.min_faces);
        EXPECT_LE(scene.face_count, c.max_faces);
        const LoadedCamera& camera = scene.camera;
        // Only the horizontal distance is measured. A camera straight above its target would have
        // none, and earth_in_view() divides by it.
        EXPECT_GT(std::hypot(camera.position.x - camera.target.x, camera.position.y - camera.target.y), 10)
            << "the camera never looks straight down";
    }
    clear_scene();
    load_3ds("ship2.3ds", vertices);
    auto bytes = load_member("face.txt");
    ASSERT_TRUE(bytes);
    const Object3D& ship = scene3d().objects[0];
    // The member holds 24 bytes per face, and last_face is included in the range: faces 0 to 299
    // would need 300 * 24 = 7200 bytes.
    EXPECT_EQ(bytes->size(), 24u * static_cast<size_t>(ship.last_face - ship.first_face + 1));
    clear_scene();
}

struct Framing {
    int faces = 0;
    // The bounds start inside out so the first vertex replaces them. If no vertex is projected,
    // right - left stays -321 and the size checks fail.
    int left = 320, right = -1, top = 200, bottom = -1;  // of the vertices of listed faces
};

// Projects the loaded scene from a camera as the scenes do and measures what reaches the draw list.
Framing frame(float cx, float cy, float cz, std::span<Vertex3D> vertices)
{
    const Scene3D& scene = scene3d();
    BlockPtr work(new_block(320, 200));
    set_draw_target(work.get());
    set_camera_position(cx, cy, cz);
    // The target always comes from the loaded scene; callers vary the position alone. Both have to
    // be set before update_camera().
    set_camera_target(scene.camera.target.x, scene.camera.target.y, scene.camera.target.z);
    update_camera();
    // The count is carried from object to object, so it ends as the number of faces listed for the
    // whole scene.
    int32_t count = 0;
    for (int i = 0; i < scene.object_count; ++i)
        project_object(scene.objects[i], count, vertices);
    Framing f;
    f.faces = count;
    for (int v = 0; v < scene.vertex_count; ++v) {
        if (vertices[v].projected) {
            f.left = std::min(f.left, vertices[v].sx), f.right = std::max(f.right, vertices[v].sx);
            f.top = std::min(f.top, vertices[v].sy), f.bottom = std::max(f.bottom, vertices[v].sy);
        }
        // The flags are cleared so that the next call with the same vertices measures its own view
        // and not leftovers of this one.
        vertices[v].projected = 0;
    }
    reset_draw_target();
    return f;
}

// Splits the vector from the camera to the Earth's point into depth along the view, distance to
// the right and distance down, then projects it around the screen centre (160, 100). If the point
// were the camera's own target, right and down would both be 0 and it would land exactly on the
// centre. The camera must not be directly above or below its target, since h would be 0.
bool earth_in_view(float cx, float cy, float cz)
{
    const Scene3D& scene = scene3d();
    float dx = scene.camera.target.x - cx, dy = scene.camera.target.y - cy, dz = scene.camera.target.z - cz;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz), h = std::hypot(dx, dy);
    float vx = -cx, vy = -80000 - cy, vz = -cz;  // toward the Earth's point
    float depth = (vx * dx + vy * dy + vz * dz) / d;
    float right = (vx * dy - vy * dx) / h;
    float down = (vx * dx * dz + vy * dy * dz) / (d * h) - vz * h / d;
    // The field of view is in degrees and is halved: 60 degrees gives 100 / sin 30 = 200, so a
    // point 100 to the right at depth 1000 lands 20 pixels from the centre.
    float focal = 100 / std::sin(scene.camera.fov / 180 * SHOW_PI_F * 0.5f);
    float sx = right * focal / depth + 160, sy = down * focal / depth + 100;
    // A point behind the camera can still project onto the screen, mirrored, so the sign of the
    // depth is tested as well.
    return depth > 0 && sx > -60 && sx < 380 && sy > -60 && sy < 260;  // most of the 195-pixel picture
}

TEST_F(PlanetLibrary, ShipCameraShowsTheShipPassingTheEarthAndLargeOverTheLandscape)
{
    std::vector<Vertex3D> vertices(MAX_SCENE_VERTICES);
    clear_scene();
    load_3ds("ship2.3ds", vertices);
    const LoadedCamera camera = scene3d().camera;

    // Globe scene: the camera moved by (+700, +800), then cruising 2000 along -x, turning about the ship
    // and rising. Through the cruise and the turns the ship stays at least 40 px across, and the Earth is
    // behind it while it cruises.
    float gx = camera.position.x + 700, gy = camera.position.y + 800, gz = camera.position.z;
    EXPECT_GT(frame(gx, gy, gz, vertices).faces, 100);
    // Rotates (p, q) about (tp, tq) by k degrees: (1, 0) about the origin by 90 becomes (0, 1).
    // Both new values are computed before either is stored, because each needs the old pair.
    auto turn = [](float& p, float& q, float tp, float tq, float k) {
        float a = k * SHOW_PI_F / 180, c = std::cos(a), s = std::sin(a);
        float np = tp + c * (p - tp) - s * (q - tq), nq = tq + s * (p - tp) + c * (q - tq);
        p = np, q = nq;
    };
    const float tx = camera.target.x, ty = camera.target.y, tz = camera.target.z;
    for (int tick = 0; tick < 1790; ++tick) {
        // The path is stepped on every tick but measured on every 50th, which gives 36 views, each
        // taken before that tick's move.
        if (tick % 50 == 0) {
            SCOPED_TRACE("globe tick " + std::to_string(tick));
            Framing f = frame(gx, gy, gz, vertices);
            EXPECT_GE(std::max(f.right - f.left, f.bottom - f.top), 40) << "the ship reads";
            if (tick < 800)
                EXPECT_TRUE(earth_in_view(gx, gy, gz)) << "the Earth is behind the cruising ship";
        }
        // The cruise covers 800 * 2.5 = 2000 units. The strict comparisons leave the camera still
        // on ticks 800, 1010, 1210 and 1590, so the first turn runs for 209 ticks, about 147
        // degrees. Turns on x and y circle the ship; those on z and y carry the camera over it.
        if (tick < 800)
            gx -= 2.5f;
        else if (tick > 800 && tick < 1010)
            turn(gx, gy, tx, ty, -0.705f);
        else if (tick > 1010 && tick < 1210)
            turn(gx, gy, tx, ty, -0.225f);
        else if (tick > 1210 && tick < 1590)
            turn(gz, gy, tz, ty, -0.71f);
        else if (tick > 1590)
            turn(gz, gy, tz, ty, -0.45f);
    }

    // Ship scene: the camera at 0.9^8 of its horizontal distance, swinging all round the ship.
    float scale = std::pow(0.9f, 8.0f);
    // The scale is about 0.43, so a horizontal distance of 1000 shrinks to 430. The height is not
    // scaled, which makes the near view steeper.
    float dx = (camera.position.x - camera.target.x) * scale, dy = (camera.position.y - camera.target.y) * scale;
    for (int step = 0; step < 8; ++step) {
        SCOPED_TRACE("orbit step " + std::to_string(step));
        // Eight steps of 45 degrees make one full circle around the target.
        float a = step * std::numbers::pi_v<float> / 4;
        Framing near = frame(camera.target.x + dx * std::cos(a) - dy * std::sin(a),
                             camera.target.y + dx * std::sin(a) + dy * std::cos(a), camera.position.z, vertices);
        EXPECT_GT(std::max(near.right - near.left, near.bottom - near.top), 120) << "large";
        EXPECT_GE(near.left, 0);
        EXPECT_LT(near.right, 320);
        EXPECT_GE(near.top, 0);
        EXPECT_LT(near.bottom, 200);
    }
    clear_scene();
}

TEST_F(PlanetLibrary, SpecimenBuildsUpFromTheFeetAndStaysWholeInViewThroughTheSwing)
{
    std::vector<Vertex3D> vertices(MAX_SCENE_VERTICES);
    clear_scene();
    load_3ds("cman.3ds", vertices);
    const Scene3D& scene = scene3d();
    const LoadedCamera camera = scene.camera;
    for (int ticks = 0; ticks < 720; ticks += 60) {
        SCOPED_TRACE("tick " + std::to_string(ticks));
        // A full swing takes 720 ticks, sampled every 30 degrees. At tick 180 the sines are 1 and
        // the cosine 0, so the camera stands 45 further in x, 40 in y and 0 in z.
        float theta = ticks * SHOW_PI_F / 360;
        float cx = camera.position.x + 45 * std::sin(theta), cy = camera.position.y + 30 + 10 * std::sin(theta);
        float cz = camera.position.z + 35 * std::cos(theta);
        Framing f = frame(cx, cy, cz, vertices);
        EXPECT_GE(f.left, 0);
        EXPECT_LT(f.right, 320);
        EXPECT_GE(f.top, 14) << "below the caption line";
        EXPECT_LT(f.bottom, 200);
        EXPECT_GT(f.bottom - f.top, 120) << "the figure fills the screen's height";
        // 64 faces a second for about 50 seconds complete the visible figure.
        EXPECT_LT(f.faces, 64 * 45);
        EXPECT_GT(f.faces, 800);
    }
    // The draw list keeps face order: its first tenth is all legs, its last twentieth all above the chest.
    BlockPtr work(new_block(320, 200));
    set_draw_target(work.get());
    // The build order is checked from the camera as loaded, without the offsets of the swing.
    set_camera_position(camera.position.x, camera.position.y, camera.position.z);
    set_camera_target(camera.target.x, camera.target.y, camera.target.z);
    update_camera();
    int32_t count = 0;
    project_object(scene.objects[0], count, vertices);
    std::vector<float> heights;
    for (int i = 0; i < count; ++i) {
        // A draw list entry holds an index into the scene's faces, and a face holds indices into
        // the vertices.
        const Face3D& face = scene.faces[draw_list()[i].face];
        // The mean z of the three corners stands for the height of the face.
        heights.push_back((vertices[face.a].z + vertices[face.b].z + vertices[face.c].z) / 3);
    }
    for (int v = 0; v < scene.vertex_count; ++v)
        vertices[v].projected = 0;
    reset_draw_target();
    // An empty list has to stop the test here, since max_element would return end() and
    // dereferencing that is undefined.
    ASSERT_GT(count, 0);
    float top = *std::max_element(heights.begin(), heights.end());
    // Limits are fractions of the highest face, measured from z = 0, so the figure has to stand
    // near that level. With 2000 listed faces, 0 to 199 must lie below 30 percent and 1900 to 1999
    // above 70 percent.
    for (int i = 0; i < count / 10; ++i)
        EXPECT_LT(heights[i], top * 0.3f) << "face " << i;
    for (int i = count - count / 20; i < count; ++i)
        EXPECT_GT(heights[i], top * 0.7f) << "face " << i;
    clear_scene();
}

int assimp_count(const std::string& info, const std::string& label)
{
    size_t at = info.find(label);
    // The first match of the label is used, and -1 for a missing one cannot equal a loaded count.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + label.size());
}

TEST_F(PlanetLibrary, OtherReadersSeeTheSameScenesAndPictures)
{
    fs::path folder = fs::temp_directory_path() / ("kestle-planet-readers-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // Writes one member to the scratch folder and returns its path. The stream closes at the end
    // of its statement, so the file is complete before the path goes into a command.
    auto extract = [&](const char* name) {
        auto bytes = load_member(name);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        return (folder / name).string();
    };
    std::vector<Vertex3D> vertices(MAX_SCENE_VERTICES);
    for (const char* name : {"ship2.3ds", "cman.3ds"}) {
        SCOPED_TRACE(name);
        clear_scene();
        load_3ds(name, vertices);
        std::string info = run("assimp info '" + extract(name) + "' 2>&1");
        EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
        // assimp's counts are held against the scene just loaded, so clear_scene() has to come
        // before each load or the previous scene could be counted too.
        EXPECT_EQ(assimp_count(info, "Meshes:"), scene3d().object_count);
        EXPECT_EQ(assimp_count(info, "Faces:"), scene3d().face_count);
        EXPECT_EQ(assimp_count(info, "Cameras:"), 1);
    }
    clear_scene();
    for (const char* name : {"earth.gif", "term1.gif", "term2.gif", "texture.pcx"}) {
        SCOPED_TRACE(name);
        ForgedPicture p = std::string(name).ends_with(".pcx") ? pcx(name) : gif(name);
        ASSERT_TRUE(p.block);
        // The size is printed without a newline, so it compares directly with "width height"; an
        // error message would make the strings differ.
        EXPECT_EQ(run("identify -format '%w %h' '" + extract(name) + "' 2>&1"),
                  std::to_string(p.width()) + " " + std::to_string(p.height()));
    }
    fs::remove_all(folder);
}

}  // namespace
