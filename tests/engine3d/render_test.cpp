// Scene rendering: the far-to-near order, the lighting arithmetic of each fill mode, wire edges, and one
// golden picture per fill mode.
#include <algorithm>
#include <cmath>

#include "engine3d/objects.h"
#include "engine3d/render.h"
#include "engine3d/tables.h"
#include "engine_fixture.h"

using namespace engine_test;

namespace {

// Faces drawn straight from screen positions: vertex i of face f is vertex 3f + i of the array, and the
// draw list holds the faces in order with the given depths.
struct FlatScene {
    std::vector<Vertex3D> vertices;

    FlatScene(const std::vector<std::array<std::array<int, 2>, 3>>& triangles, const std::vector<float>& depths,
              Vec3 normal = {0, 0, 1})
    {
        Scene3D& scene = scene3d();
        scene.object_count = 1;
        scene.face_count = static_cast<int32_t>(triangles.size());
        scene.vertex_count = static_cast<int32_t>(3 * triangles.size());
        vertices.resize(3 * triangles.size());
        for (size_t f = 0; f < triangles.size(); ++f) {
            for (size_t i = 0; i < 3; ++i) {
                Vertex3D& v = vertices[3 * f + i];
                v = Vertex3D{};
                v.sx = triangles[f][i][0];
                v.sy = triangles[f][i][1];
                v.nx = normal.x;
                v.ny = normal.y;
                v.nz = normal.z;
                v.projected = 1;
            }
            const auto base = static_cast<int32_t>(3 * f);
            scene.faces[f] = Face3D{base, base + 1, base + 2, FILL_FLAT, normal, 7, 0};
            draw_list()[f] = {static_cast<int32_t>(f), depths[f]};
        }
    }

    Face3D& face(int f) { return scene3d().faces[static_cast<size_t>(f)]; }
    void render() { render_scene(vertices, static_cast<int32_t>(vertices.size() / 3)); }
    void render_first(int32_t faces) { render_scene(vertices, faces); }
};

const std::array<std::array<int, 2>, 3> BIG = {{{2, 2}, {60, 4}, {10, 40}}};

}  // namespace

TEST(RenderScene, DrawsFarFacesFirst)
{
    Canvas canvas(64, 48);
    FlatScene scene({BIG, BIG, BIG}, {5, 50, 20});
    for (int f = 0; f < 3; ++f)
        scene.face(f).colour = static_cast<uint8_t>(f + 1);
    light3d().unit = {0, 0, 1};
    scene.render();
    EXPECT_FLOAT_EQ(draw_list()[0].depth, 50);
    EXPECT_FLOAT_EQ(draw_list()[1].depth, 20);
    EXPECT_FLOAT_EQ(draw_list()[2].depth, 5);
    EXPECT_EQ(canvas.at(15, 10), 1);  // the nearest face, depth 5, is drawn last
    for (const Vertex3D& v : scene.vertices)
        EXPECT_EQ(v.projected, 0);
}

// A frame no one sees: no pixel drawn, and the same projected flags cleared as render_scene clears, with
// the scene's vertex count covering all vertices or none (then only the listed faces' corners).
TEST(RenderScene, UnseenDrawsNothingAndClearsTheFlagsRenderSceneClears)
{
    for (int32_t loaded : {9, 0}) {
        SCOPED_TRACE(loaded);
        std::vector<uint8_t> flags[2];
        for (int unseen = 0; unseen < 2; ++unseen) {
            Canvas canvas(64, 48, 3);
            FlatScene scene({BIG, BIG, BIG}, {5, 50, 20});
            scene3d().vertex_count = loaded;
            light3d().unit = {0, 0, 1};
            if (unseen == 1) {
                render_scene_unseen(scene.vertices, 2);
                EXPECT_EQ(canvas.painted(3), 0);
            } else {
                scene.render_first(2);
                EXPECT_GT(canvas.painted(3), 0);
            }
            for (const Vertex3D& v : scene.vertices)
                flags[unseen].push_back(v.projected);
        }
        EXPECT_EQ(flags[1], flags[0]);
        EXPECT_EQ(std::count(flags[1].begin(), flags[1].end(), 1), loaded == 0 ? 3 : 0);
    }
}

// One face lit with the term I = N . L, light scale 64, through each mode's arithmetic.
TEST(RenderScene, LightsEachFillModeByItsRule)
{
    // Shade table row r maps every colour to r; translucency [b][f] = f ^ b; texture: every texel 9.
    std::vector<uint8_t> rows(256 * 256);
    std::vector<uint8_t> mix(256 * 256);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<uint8_t>(i / 256);
        mix[i] = static_cast<uint8_t>((i / 256) ^ (i % 256));
    }
    BlockPtr nines = make_texture([](int, int) { return 9; });
    struct Case {
        const char* what;
        int32_t mode;
        uint8_t colour;
        float term;
        int expected;
    };
    const Case cases[] = {
        {"flat lit", FILL_FLAT, 32, -0.5f, 64},
        {"flat facing away", FILL_FLAT, 32, 0.5f, 32},
        {"flat edge-on", FILL_FLAT, 32, 0, 32},
        {"flat wraps", FILL_FLAT, 250, -0.5f, 26},
        {"gouraud", FILL_GOURAUD, 10, -0.25f, 26},
        {"gouraud unlit", FILL_GOURAUD, 10, 0.7f, 10},
        {"texture", FILL_TEXTURE, 0, -1, 9},
        {"texture flat full light", FILL_TEXTURE_FLAT, 0, -1, 64},
        {"texture flat unlit", FILL_TEXTURE_FLAT, 0, 0.3f, 0},
        {"texture gouraud", FILL_TEXTURE_GOURAUD, 0, -0.5f, 32},
        {"texture translucent", FILL_TEXTURE_TRANSLUCENT, 0, -1, 9 ^ 100},
        {"gouraud translucent", FILL_GOURAUD_TRANSLUCENT, 40, -0.5f, 72 ^ 100},
        {"mode out of range", 8, 40, -0.5f, 100},
    };
    set_light_scale(64);
    set_texture(0, nines.get());
    for (const Case& c : cases) {
        Canvas canvas(64, 48, 100);
        FlatScene scene({BIG}, {10});
        light3d().unit = {0, 0, c.term};
        scene.face(0).fill_mode = c.mode;
        scene.face(0).colour = c.colour;
        set_shade_table(c.mode == FILL_TEXTURE_TRANSLUCENT || c.mode == FILL_GOURAUD_TRANSLUCENT ? mix.data()
                                                                                                : rows.data());
        scene.render();
        EXPECT_EQ(canvas.at(15, 10), c.expected) << c.what;
    }
    set_texture(0, nullptr);
    set_shade_table(nullptr);
}

TEST(RenderScene, WireFacesDrawTheirFlaggedEdges)
{
    const std::array<std::array<int, 2>, 3> corners = {{{5, 5}, {40, 5}, {5, 30}}};
    struct Case {
        uint16_t flags;
        bool ab, bc, ca;
    };
    const Case cases[] = {{0, false, false, false}, {4, true, false, false}, {2, false, true, false},
                          {1, false, false, true},  {7, true, true, true}};
    for (const Case& c : cases) {
        Canvas canvas(48, 40);
        FlatScene scene({corners}, {10});
        scene.face(0).fill_mode = FILL_WIRE;
        scene.face(0).colour = 33;
        scene.face(0).edge_flags = c.flags;
        scene.render();
        EXPECT_EQ(canvas.at(20, 5) == 33, c.ab) << c.flags;
        EXPECT_EQ(canvas.at(22, 18) == 33 || canvas.at(23, 18) == 33 || canvas.at(21, 18) == 33, c.bc) << c.flags;
        EXPECT_EQ(canvas.at(5, 20) == 33, c.ca) << c.flags;
    }
}

TEST(RenderScene, TexturedFacesWithoutTextureOrTableDrawNothing)
{
    BlockPtr texture = make_texture([](int, int) { return 9; });
    struct Case {
        int32_t mode;
        uint8_t slot;
        bool with_texture, with_table;
    };
    const Case cases[] = {{FILL_TEXTURE, 3, false, true},           {FILL_TEXTURE, 10, true, true},
                          {FILL_TEXTURE, 255, true, true},          {FILL_TEXTURE_FLAT, 0, true, false},
                          {FILL_TEXTURE_GOURAUD, 0, true, false},   {FILL_TEXTURE_TRANSLUCENT, 0, true, false},
                          {FILL_GOURAUD_TRANSLUCENT, 0, true, false}};
    for (const Case& c : cases) {
        Canvas canvas(64, 48, 100);
        FlatScene scene({BIG}, {10});
        set_texture(0, c.with_texture ? texture.get() : nullptr);
        set_shade_table(nullptr);
        scene.face(0).fill_mode = c.mode;
        scene.face(0).colour = c.slot;
        scene.render();
        EXPECT_EQ(canvas.painted(100), 0) << c.mode << " slot " << int(c.slot);
    }
    set_texture(0, nullptr);
}

// The fillers address 256 x 256 texels: a picture of fewer (a damaged texture file) is no texture at all,
// rather than one read past its end.
// Pictures smaller than the fillers' 256 x 256 texels (the opening's 320 x 200 ones, or a damaged file) are
// drawn from a zero-padded copy: coordinates inside the picture draw its texels, coordinates past its end
// read the padding instead of memory after the picture.
TEST(RenderScene, TexturedFacesWithASmallerTextureDrawItsTexelsAndNothingPastItsEnd)
{
    constexpr uint8_t TEXEL = 9;
    std::vector<uint8_t> table(256 * 256, 7);
    const std::array<std::array<int16_t, 2>, 3> sizes = {{{16, 16}, {320, 200}, {255, 256}}};
    for (const auto& size : sizes) {
        BlockPtr texture(new_block(size[0], size[1]));
        std::fill_n(texture->pixels(), size[0] * size[1], TEXEL);
        set_texture(0, texture.get());
        set_shade_table(table.data());
        for (const uint8_t corner : {uint8_t{0}, uint8_t{255}}) {
            for (int32_t mode = FILL_TEXTURE; mode <= FILL_TEXTURE_TRANSLUCENT; ++mode) {
                Canvas canvas(64, 48, 100);
                FlatScene scene({BIG}, {10});
                scene.face(0).fill_mode = mode;
                scene.face(0).colour = 0;
                for (auto& u : face_texcoords()[0].u)
                    u = corner;
                for (auto& v : face_texcoords()[0].v)
                    v = corner;
                scene.render();
                if (mode != FILL_TEXTURE)
                    continue;
                const auto pixels = canvas.pixels();
                const auto texels = std::count(pixels.begin(), pixels.end(), TEXEL);
                const auto padding = std::count(pixels.begin(), pixels.end(), uint8_t{0});
                if (corner == 0)
                    EXPECT_GT(texels, 0) << size[0] << " x " << size[1];
                else
                    EXPECT_TRUE(texels == 0 && padding > 0) << size[0] << " x " << size[1];
            }
        }
    }
    set_texture(0, nullptr);
    set_shade_table(nullptr);
}
