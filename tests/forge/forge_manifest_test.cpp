// Every member of "kestle.000", loaded with the show's own readers, against what its scene needs of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine3d/objects.h"
#include "engine3d/scene.h"
#include "engine3d/tables.h"
#include "formats/gif.h"
#include "formats/library.h"
#include "formats/pictures.h"
#include "formats/tables.h"
#include "tests/forge/forged_data.h"
#include "toolkit/graphics.h"

namespace {

// A ramp darkest first: brightness never falls from one entry to the next, and it really climbs.
void expect_ramp(const Palette& p, int first, int last, const std::string& what)
{
    // Stops one short of last, because each step looks at the next entry too. The 0.01 allows for
    // float rounding.
    for (int i = first; i < last; ++i)
        EXPECT_LE(luma(p, i), luma(p, i + 1) + 0.01f) << what << " entry " << i;
    // Without these two limits a flat run of equal colours would pass.
    EXPECT_LT(luma(p, first), 6) << what;
    EXPECT_GT(luma(p, last), 40) << what;
}

// The library is opened once for the suite and stays open, so bare member names such as "ice.gif"
// are found in it. A test that closed it would break those that run after it.
class KestleLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() { open_library_file(data_path("kestle.000").c_str()); }
    static void TearDownTestSuite() { close_library_file(); }
};

struct PictureCase {
    const char* name;
    int width, height;  // exact size; 0 for "at most" limits below
    int max_width, max_height;
};

TEST_F(KestleLibrary, EveryPictureLoadsAtItsSize)
{
    const PictureCase cases[] = {
        {"presents.gif", 0, 0, 292, 36}, {"kesrend.gif", 320, 200, 0, 0}, {"h256.gif", 256, 256, 0, 0},
        {"g256.gif", 256, 256, 0, 0},    {"arn.gif", 256, 256, 0, 0},     {"crush.gif", 320, 21, 0, 0},
        {"mo.gif", 0, 0, 320, 200},      {"yocheck.gif", 320, 200, 0, 0}, {"winter.gif", 320, 200, 0, 0},
        {"green.gif", 256, 256, 0, 0},   {"yellow.gif", 256, 256, 0, 0},  {"ice.gif", 256, 256, 0, 0},
        {"green.lzw", 256, 65, 0, 0},    {"fuzzy.lzw", 256, 129, 0, 0},   {"voxel.lzw", 256, 256, 0, 0},
        {"icetrans.lzw", 256, 256, 0, 0},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ForgedPicture g = gif(c.name);
        ASSERT_TRUE(g.block);
        // A width of 0 selects the upper limits. Those alone would accept an empty picture, so its
        // area must also be above 0.
        if (c.width) {
            EXPECT_EQ(g.width(), c.width);
            EXPECT_EQ(g.height(), c.height);
        } else {
            EXPECT_LE(g.width(), c.max_width);
            EXPECT_LE(g.height(), c.max_height);
            EXPECT_GT(g.width() * g.height(), 0);
        }
    }
}

TEST_F(KestleLibrary, TitlePaletteLightsTheEmblemAndTheLetteringStaysInTheFadedRange)
{
    ForgedPicture presents = gif("presents.gif");
    ASSERT_TRUE(presents.block);
    expect_ramp(presents.palette, 0, 64, "lit ramp");
    EXPECT_EQ(presents.palette[0] + presents.palette[1] + presents.palette[2], 0);
    int inked = 0;
    for (int y = 0; y < presents.height(); ++y)
        for (int x = 0; x < presents.width(); ++x) {
            ASSERT_LE(presents.at(x, y), 128) << x << "," << y;  // the fade touches only 0..128
            // Adds 1 for pixels in entries 65 to 128, those above the lit ramp. The minimum below
            // keeps a picture without lettering from passing.
            inked += presents.at(x, y) > 64;
        }
    EXPECT_GT(inked, 1000);
}

// Shade and translucency tables must equal the engine's own rules for their scene's palette.
TEST_F(KestleLibrary, TablesFollowTheEnginesRulesForTheirPalettes)
{
    ForgedPicture green = gif("green.gif"), green_table = gif("green.lzw");
    // Rows for light levels 0 to 64 inclusive, hence 65, with 256 colours each.
    std::vector<uint8_t> rows(65 * 256);
    fill_shade_rows(64, green.palette, rows);
    EXPECT_EQ(0, std::memcmp(rows.data(), green_table.block->pixels(), rows.size())) << "green.lzw";

    ForgedPicture yellow = gif("yellow.gif"), fuzzy = gif("fuzzy.lzw");
    // The trails scene lights its textures at scale 64: rows 0 to 64 by the rule for 64 levels, then row 64.
    std::vector<uint8_t> fuzzy_rows(65 * 256);
    fill_shade_rows(64, yellow.palette, fuzzy_rows);
    // Copied out first: inserting from fuzzy_rows into itself would leave the iterators dangling
    // when it grows.
    const std::vector<uint8_t> brightest(fuzzy_rows.begin() + 64 * 256, fuzzy_rows.end());
    // 64 copies bring the table to 129 rows, or 33,024 bytes, the size of fuzzy.lzw (256 x 129).
    for (int row = 65; row <= 128; ++row)
        fuzzy_rows.insert(fuzzy_rows.end(), brightest.begin(), brightest.end());
    EXPECT_EQ(0, std::memcmp(fuzzy_rows.data(), fuzzy.block->pixels(), fuzzy_rows.size())) << "fuzzy.lzw";

    ForgedPicture ice = gif("ice.gif"), icetrans = gif("icetrans.lzw");
    auto translucency = make_translucency_table(ice.palette);
    EXPECT_EQ(0, std::memcmp(translucency->data(), icetrans.block->pixels(), translucency->size())) << "icetrans";
}

TEST_F(KestleLibrary, PicturesThatAreShownThroughAnothersColoursShareItsPalette)
{
    const std::vector<std::vector<const char*>> groups = {
        {"arn.gif", "crush.gif"}, {"mo.gif", "yocheck.gif", "yellow.gif"}, {"ice.gif", "winter.gif"}};
    for (const auto& group : groups) {
        ForgedPicture first = gif(group[0]);
        for (const char* other : group) {
            ForgedPicture g = gif(other);
            EXPECT_EQ(g.palette, first.palette) << group[0] << " and " << other;
        }
    }
}

TEST_F(KestleLibrary, VoxelMapsWrapAndTheFogTableFadesEveryColourTowardTheSky)
{
    ForgedPicture heights = gif("h256.gif"), colours = gif("g256.gif"), fog = gif("voxel.lzw");
    // Seamless: steps across the wrap are no larger than the steepest steps inside the map.
    int inside = 0, across = 0;
    // x stops at 254 so that x + 1 stays inside. Swapping the arguments in the second line covers
    // the vertical steps with the same loops.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 255; ++x) {
            inside = std::max(inside, std::abs(heights.at(x + 1, y) - heights.at(x, y)));
            inside = std::max(inside, std::abs(heights.at(y, x + 1) - heights.at(y, x)));
        }
    for (int i = 0; i < 256; ++i) {
        across = std::max(across, std::abs(heights.at(0, i) - heights.at(255, i)));
        across = std::max(across, std::abs(heights.at(i, 0) - heights.at(i, 255)));
    }
    EXPECT_LE(across, inside);
    // The scene sets entry 255 to the sky after loading; the table is made for that palette.
    Palette slot3 = colours.palette;
    slot3[255 * 3] = 27, slot3[255 * 3 + 1] = 40, slot3[255 * 3 + 2] = 51;
    EXPECT_EQ(fog.palette[255 * 3], 27);
    // The sum of the differences in red, green and blue from the sky's 27, 40, 51. A colour of 30,
    // 40, 50 is 3 + 0 + 1 = 4 away.
    auto sky_distance = [&](int c) {
        return std::abs(slot3[c * 3] - 27) + std::abs(slot3[c * 3 + 1] - 40) + std::abs(slot3[c * 3 + 2] - 51);
    };
    int near_total = 0, far_total = 0;
    // Entry 255 is the sky itself and is left out. Rows come four to a step, so 4 * 63 = 252
    // begins the last of 64 steps. Totals are compared, not single colours, because a colour that
    // starts near the sky has little distance to lose.
    for (int c = 0; c < 255; ++c) {
        near_total += sky_distance(fog.at(c, 4));         // ray step 1
        far_total += sky_distance(fog.at(c, 4 * 63));     // the last step
        EXPECT_EQ(fog.at(c, 4 * 20), fog.at(c, 4 * 20 + 3)) << "rows between the steps repeat theirs";
    }
    EXPECT_LT(far_total * 3, near_total);
}

TEST_F(KestleLibrary, RubberPictureLightsAreSixteenDistinctColouredRegions)
{
    ForgedPicture arn = gif("arn.gif"), crush = gif("crush.gif");
    std::map<int, int> used;
    for (const ForgedPicture* g : {&arn, &crush})
        for (int y = 0; y < g->height(); ++y)
            for (int x = 0; x < g->width(); ++x)
                ++used[g->at(x, y)];
    std::set<std::array<uint8_t, 3>> colours;
    for (int k = 0; k < 16; ++k) {
        int entry = 128 + 2 * k;
        // The lights use entries 128, 130 and so on to 158. An entry that neither picture uses is
        // created here with count 0 and so fails the limit.
        EXPECT_GE(used[entry], 20) << "light " << k << " colours too little of the picture";
        EXPECT_GT(luma(crush.palette, entry), 20) << "light " << k << " is lit";
        colours.insert({crush.palette[entry * 3], crush.palette[entry * 3 + 1], crush.palette[entry * 3 + 2]});
    }
    EXPECT_EQ(colours.size(), 16u);
}

TEST_F(KestleLibrary, TrailsPalettesAreFiveRampsDarkestFirst)
{
    ForgedPicture yellow = gif("yellow.gif");
    Palette grey{};
    load_palette_file("greypal.pal", grey);
    for (const Palette* p : {&yellow.palette, &grey}) {
        // Four ramps of 32 entries, from 0..31 to 96..127; the fifth takes the upper half and is
        // 128 long.
        for (int band = 0; band < 4; ++band)
            expect_ramp(*p, band * 32, band * 32 + 31, "band " + std::to_string(band));
        expect_ramp(*p, 128, 255, "band 4");
    }
    auto bytes = load_member("greypal.pal");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 768u);
    ForgedPicture mo = gif("mo.gif");
    EXPECT_EQ(mo.at(0, 0), 0) << "the sprite's surround is transparent";
}

TEST_F(KestleLibrary, RunLengthShapesCoverTheScreenInBrightColours)
{
    for (const char* name : {"mit1.cmp", "mit2.cmp", "t1.cmp", "t2.cmp", "t3.cmp", "t4.cmp", "kesmono.cmp",
                             "tarrow.cmp", "yinyang.cmp"}) {
        SCOPED_TRACE(name);
        auto bytes = load_member(name);
        ASSERT_TRUE(bytes);
        int32_t size;
        std::memcpy(&size, bytes->data(), 4);
        EXPECT_EQ(static_cast<size_t>(size), bytes->size());
        size_t covered = 0, coloured = 0;
        // Three bytes a run after the four-byte size: length, low byte first, then colour. Colour
        // 0 counts toward the cover but not toward the coloured area.
        for (size_t run = 0; run < static_cast<size_t>(size - 4) / 3; ++run) {
            const uint8_t* r = bytes->data() + 4 + run * 3;
            size_t length = r[0] | (r[1] << 8);
            covered += length;
            if (r[2] == 0)
                continue;
            coloured += length;
            // Below 128 the ramps are 32 long; from 128 up, one ramp of 128 entries is scaled down
            // by 4. Colours 50 and 200 both give 18 and pass, while 49 and 199 both give 17 and
            // fail.
            int band = r[2] < 128 ? r[2] % 32 : (r[2] - 128) / 4;  // position in its ramp, 0..31
            EXPECT_GE(band, 18) << "colour " << int(r[2]) << " is at the dark end of its ramp";
        }
        EXPECT_EQ(covered, 64000u);
        EXPECT_GT(coloured, 2000u);
    }
}

// Equal limits ask for an exact count, as for the ice scene with 12 * 24 = 288 faces.
struct SceneCase {
    const char* name;
    int objects;
    int min_faces, max_faces;  // over the whole scene
    const char* texcoords;      // the member with object 0's face coordinates, if any
};

TEST_F(KestleLibrary, ScenesLoadWithTheirObjectsCameraAndTextureCoordinates)
{
    const SceneCase cases[] = {
        {"dovaopen.3ds", 4, 200, 4000, nullptr}, {"kes.3ds", 1, 300, 9000, "title.dat"},
        {"ellip.3ds", 2, 500, 5000, "yellow.txt"}, {"ice.3ds", 12, 12 * 24, 12 * 24, nullptr},
        {"face.3ds", 1, 2000, 10000, nullptr},
    };
    std::vector<Vertex3D> vertices(MAX_SCENE_VERTICES);
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene is shared, so the last one is cleared before the next one's counts are taken.
        clear_scene();
        load_3ds(c.name, vertices);
        const Scene3D& scene = scene3d();
        EXPECT_EQ(scene.object_count, c.objects);
        EXPECT_GE(scene.face_count, c.min_faces);
        EXPECT_LE(scene.face_count, c.max_faces);
        const LoadedCamera& camera = scene.camera;
        // A camera placed on its own target would have no direction to look in.
        EXPECT_FALSE(camera.position.x == camera.target.x && camera.position.y == camera.target.y &&
                     camera.position.z == camera.target.z);
        for (int i = 0; i < scene.object_count; ++i)
            EXPECT_EQ(scene.objects[i].last_key, 0) << "object " << i << " has its pivot key";
        if (c.texcoords) {
            auto bytes = load_member(c.texcoords);
            ASSERT_TRUE(bytes);
            const Object3D& o = scene.objects[0];
            // Three corners with u and v make six values of four bytes, 24 a face. last_face is
            // inclusive, hence the + 1: faces 0 to 299 would need 300 * 24 = 7,200 bytes.
            EXPECT_EQ(bytes->size(), 24u * static_cast<size_t>(o.last_face - o.first_face + 1));
        }
    }
    clear_scene();
}

// Faces of an object that the file's camera would draw, after the scene has moved it.
int32_t visible_faces(int object, std::span<Vertex3D> vertices)
{
    const Scene3D& scene = scene3d();
    // A scratch target owned by this function. reset_draw_target takes it out of use before the
    // block is freed at the return.
    BlockPtr work(new_block(320, 200));
    set_draw_target(work.get());
    // The camera is read from the scene on each call, which is how a test's change to scene.camera
    // takes effect. update_camera comes after both setters, so that the view uses the new position
    // and target.
    set_camera_position(scene.camera.position.x, scene.camera.position.y, scene.camera.position.z);
    set_camera_target(scene.camera.target.x, scene.camera.target.y, scene.camera.target.z);
    update_camera();
    int32_t count = 0;
    project_object(scene.objects[object], count, vertices);
    // Clears the per-vertex marks, so that the next call, often after a move, starts afresh.
    for (int v = 0; v < scene.vertex_count; ++v)
        vertices[v].projected = 0;
    reset_draw_target();
    return count;
}

// The cameras are designed for the scenes' moves: what must come into view from outside it does.
TEST_F(KestleLibrary, ObjectsComeIntoViewThroughTheirScenesMoves)
{
    std::vector<Vertex3D> vertices(MAX_SCENE_VERTICES);
    Scene3D& scene = scene3d();

    // Title: each piece falls 342 along -z into sight.
    clear_scene();
    load_3ds("dovaopen.3ds", vertices);
    // Each piece is checked on both sides of its move, because coming into view means going from 0
    // faces to some. A count taken only afterwards would not show that it had been hidden.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(visible_faces(i, vertices), 0) << "piece " << i << " before its fall";
        move_object(scene.objects[i], vertices, 0, 0, -342);
        EXPECT_GT(visible_faces(i, vertices), 10) << "piece " << i << " after its fall";
    }

    // Logo: moved by (0, -160, -50) it waits below the screen, and rises 290 along y into the middle.
    clear_scene();
    load_3ds("kes.3ds", vertices);
    move_object(scene.objects[0], vertices, 0, -160, -50);
    EXPECT_EQ(visible_faces(0, vertices), 0) << "the logo before it rises";
    move_object(scene.objects[0], vertices, 0, 290, 0);
    // Kept as the measure for the tilted logo. By now the moves along y add up to -160 + 290 =
    // 130.
    int32_t risen = visible_faces(0, vertices);
    EXPECT_GT(risen, 100) << "the risen logo";
    Object3D& logo = scene.objects[0];
    // The centre of the turn is the logo's own position, read at this point, after the two moves.
    rotate_object(logo, vertices, -73.4f, 0, 0, logo.position.x, logo.position.y, logo.position.z);
    move_object(logo, vertices, 0, 27, 0);
    // If 400 faces were drawn before the tilt, more than 100 must still be drawn after it.
    EXPECT_GT(visible_faces(0, vertices), risen / 4) << "the tilted logo";

    // Ice: with the camera raised 600 along y, the shapes wait out of sight 1000 up and fly down into it.
    clear_scene();
    load_3ds("ice.3ds", vertices);
    // Raised after loading and before the loop, since visible_faces takes the camera from the
    // scene on every call.
    scene.camera.position.y += 600;
    for (int i = 0; i < 12; ++i) {
        move_object(scene.objects[i], vertices, 0, 0, 1000);
        EXPECT_EQ(visible_faces(i, vertices), 0) << "ice shape " << i << " before it flies in";
        // Undoes the +1000, so each shape ends where the file put it.
        move_object(scene.objects[i], vertices, 0, 0, -1000);
        EXPECT_GT(visible_faces(i, vertices), 3) << "ice shape " << i << " in place";
    }
    clear_scene();
}

}  // namespace
