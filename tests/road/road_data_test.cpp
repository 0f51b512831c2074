// The members of "kestle.003" as the forge makes them, loaded with the show's own readers, against what
// the road part needs of them.
#include "engine3d/objects.h"
#include "engine3d/scene.h"
#include "formats/gif.h"
#include "formats/library.h"
#include "parts/road_part.h"
#include "tests/support/child_process.h"
#include "toolkit/map.h"
#include "toolkit/sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// An entry's three components lie side by side from i * 3. The weights sum to one, so the result
// keeps the components' 6-bit scale: an entry of 63, 63, 63 gives 63, and the limits in the tests
// below are on that scale.
float luma(const Palette& p, int i) { return 0.30f * p[i * 3] + 0.59f * p[i * 3 + 1] + 0.11f * p[i * 3 + 2]; }

class RoadLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() { open_library_file((forged_data_dir() / "kestle.003").c_str()); }
    static void TearDownTestSuite() { close_library_file(); }
};

TEST_F(RoadLibrary, TheBirdsTextureTheTilesAndTheFontShareOnePalette)
{
    Palette gull{}, tiles{}, font{};
    BlockPtr texture(load_gif("gull.gif", gull));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width, 256);
    EXPECT_EQ(texture->height, 256);
    std::array<Block*, ROAD_TILES> tile_table{};
    std::array<Block*, CREDITS_FONT_GLYPHS> glyphs{};
    // The sprite range includes its last index, hence ROAD_TILES - 1, and zero means success.
    // free_sprites below has to be given the same range.
    ASSERT_EQ(load_sprites(tiles, "road.spr", tile_table, 0, ROAD_TILES - 1), 0);
    ASSERT_EQ(load_sprites(font, "seagull.spr", glyphs, 0, CREDITS_FONT_GLYPHS - 1), 0);
    EXPECT_EQ(gull, tiles);
    EXPECT_EQ(font, tiles);
    EXPECT_EQ(luma(tiles, 0), 0) << "colour 0, the credits' transparent colour, is black";
    free_sprites(tile_table, 0, ROAD_TILES - 1);
    free_sprites(glyphs, 0, CREDITS_FONT_GLYPHS - 1);
}

// The ground as the part builds it from "road.spr" and "road.vmp".
struct Ground {
    Palette palette{};
    std::array<Block*, ROAD_TILES> tiles{};
    BlockPtr texture{new_block(GROUND_SIZE, GROUND_SIZE)};
    uint16_t* map = nullptr;
    Ground()
    {
        load_sprites(palette, "road.spr", tiles, 0, ROAD_TILES - 1);
        std::array<uint8_t, MAP_TILE_TYPE_BYTES> types{};
        std::vector<uint8_t> objects(7 * 65535);
        map = load_map(0, "road.vmp", types, objects);
        set_map_tile_size(0, ROAD_TILE_SIZE, ROAD_TILE_SIZE);
        // Texels no tile covers keep this 0, which the test of the map's coverage then reports, as
        // it accepts no colour 0 in the ground.
        std::fill_n(texture->pixels(), GROUND_SIZE * GROUND_SIZE, 0);
        build_road_texture(texture.get(), tiles);
        reset_draw_target();
    }
    // The map and the tile images are raw pointers and go here; texture frees itself after this
    // body.
    ~Ground()
    {
        free_map(map);
        free_sprites(tiles, 0, ROAD_TILES - 1);
    }
    // The masks wrap both coordinates, as the side is 1024: column 1024 reads column 0, which lets
    // the smoothness test ask for x + 1 at the right edge.
    float at(int x, int y) const { return luma(palette, texture->pixels()[(y & 1023) * GROUND_SIZE + (x & 1023)]); }
};

TEST_F(RoadLibrary, TheMapCoversTheWholeGroundWithThirtyTwoPixelTiles)
{
    const Ground ground;
    ASSERT_NE(ground.map, nullptr);
    for (int y = 0; y < GROUND_SIZE; y += ROAD_TILE_SIZE)
        for (int x = 0; x < GROUND_SIZE; x += ROAD_TILE_SIZE) {
            // One lookup at each cell's upper left pixel. The range is asserted before the number
            // indexes the tile table.
            const int32_t tile = get_map_tile(0, static_cast<int16_t>(x), static_cast<int16_t>(y));
            ASSERT_GE(tile, 0);
            ASSERT_LT(tile, ROAD_TILES);
            const Block* image = ground.tiles[static_cast<size_t>(tile)];
            ASSERT_NE(image, nullptr) << "tile " << tile;
            ASSERT_EQ(image->width, ROAD_TILE_SIZE);
            ASSERT_EQ(image->height, ROAD_TILE_SIZE);
        }
    // One pixel past the right edge has no tile, so the map is no wider than the ground and does
    // not wrap by itself.
    EXPECT_EQ(get_map_tile(0, GROUND_SIZE, 0), -1);
    for (int i = 0; i < GROUND_SIZE * GROUND_SIZE; ++i)
        ASSERT_NE(ground.texture->pixels()[i], 0) << "the ground never shows the credits' transparent colour";
}

TEST_F(RoadLibrary, TheGroundIsSmoothEnoughToRushPastAndTilesWithoutASeam)
{
    const Ground ground;
    // Large soft shapes: neighbouring texels mostly alike, the same across the wrap as inside.
    double inside = 0, across_wrap = 0;
    int steep = 0;
    for (int y = 0; y < GROUND_SIZE; ++y)
        for (int x = 0; x < GROUND_SIZE; ++x) {
            // The change to the right and the change below are added up: a texel of 10 with 12
            // beside it and 9 under it gives 3. In the last column or row one of the two, in the
            // corner both, crosses to the opposite edge.
            const float step = std::fabs(ground.at(x + 1, y) - ground.at(x, y)) + std::fabs(ground.at(x, y + 1) - ground.at(x, y));
            (x == GROUND_SIZE - 1 || y == GROUND_SIZE - 1 ? across_wrap : inside) += step;
            steep += step > 12;
        }
    inside /= (GROUND_SIZE - 1.0) * (GROUND_SIZE - 1.0);
    // The last row and the last column share one corner, so 1024 + 1024 - 1 = 2047 texels went
    // into this sum.
    across_wrap /= 2.0 * GROUND_SIZE - 1;
    EXPECT_LT(inside, 1.5) << "mean change between neighbouring texels (6-bit luma)";
    EXPECT_LT(across_wrap, inside * 2 + 0.5) << "the texture's edges meet as smoothly as its inside";
    EXPECT_LT(steep, GROUND_SIZE * GROUND_SIZE / 20) << "hard edges only where lines and shores are";
}

TEST_F(RoadLibrary, TheGullIsTwoHalvesUnderItsCameraWithSixUvBytesAFace)
{
    std::vector<Vertex3D> vertices(MAX_SCENE_VERTICES);
    load_3ds("bird4.3ds", vertices);
    const Scene3D& scene = scene3d();
    ASSERT_EQ(scene.object_count, 2);
    const LoadedCamera& camera = scene.camera;
    EXPECT_GT(camera.position.z, camera.target.z) << "the camera looks down on the bird";
    EXPECT_GT(std::hypot(camera.position.x - camera.target.x, camera.position.y - camera.target.y), 100)
        << "and circles its target at a distance";
    // Object 0 lies left of the centre line, object 1 right of it; each turns about a point on it.
    for (int half = 0; half < 2; ++half) {
        const Object3D& o = scene.objects[half];
        EXPECT_FLOAT_EQ(o.position.x, 0) << half;
        for (int k = 0; k < o.vertex_count; ++k) {
            // Zero is allowed on either side, so that the halves can meet on the centre line.
            const float x = vertices[static_cast<size_t>(o.first_vertex + k)].x;
            ASSERT_TRUE(half == 0 ? x <= 0 : x >= 0) << "half " << half << " vertex " << k;
        }
    }
    EXPECT_EQ(scene.objects[0].vertex_count, scene.objects[1].vertex_count);
    const DataFile uv = open_data_file("gull.txt");
    EXPECT_EQ(uv.length(), 6 * scene.face_count);
    EXPECT_EQ(load_gull_uv(scene.face_count), scene.face_count);
    // The scene is shared by the program, so the gull is not left behind for a later test.
    clear_scene();
}

TEST_F(RoadLibrary, TheFontSetsEveryCreditsLineBrightAndWithinTheScreen)
{
    Palette palette{};
    std::array<Block*, CREDITS_FONT_GLYPHS> glyphs{};
    ASSERT_EQ(load_sprites(palette, "seagull.spr", glyphs, 0, CREDITS_FONT_GLYPHS - 1), 0);
    const SpriteFont font(glyphs);
    for (const char* line : credits_text) {
        for (const char* c = line; *c; ++c) {
            // Glyphs are indexed by character code; without the cast a code above 127 could turn
            // into a negative index where char is signed.
            const Block* glyph = glyphs[static_cast<unsigned char>(*c)];
            ASSERT_NE(glyph, nullptr) << "no glyph for '" << *c << "' in \"" << line << "\"";
            EXPECT_GE(glyph->height, 24);
            EXPECT_LE(glyph->height, 40);
            EXPECT_LE(glyph->height, CREDITS_LOWER_Y - CREDITS_UPPER_Y) << "the two lines do not overlap";
        }
        EXPECT_LE(sprite_text_width(line, font), CREDITS_WIDTH) << line;
    }
    // The space is blank; a letter is mostly bright, in a dark rim.
    const Block* space = glyphs[' '];
    ASSERT_NE(space, nullptr);
    EXPECT_TRUE(std::all_of(space->pixels(), space->pixels() + space->width * space->height, [](uint8_t p) { return p == 0; }));
    const Block* letter = glyphs['H'];
    int bright = 0, dark = 0;
    for (int i = 0; i < letter->width * letter->height; ++i) {
        const uint8_t p = letter->pixels()[i];
        if (p == 0)
            continue;
        // Bright is above 45 of 63 and dark below 12; shades between count as neither. Colour 0
        // was skipped above, or the transparent background would pass for the dark rim.
        bright += luma(palette, p) > 45;
        dark += luma(palette, p) < 12;
    }
    EXPECT_GT(bright, 80);
    EXPECT_GT(dark, 40);
    free_sprites(glyphs, 0, CREDITS_FONT_GLYPHS - 1);
}

}  // namespace
