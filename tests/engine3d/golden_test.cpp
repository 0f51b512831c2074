// One small scene drawn in each fill mode, compared by hash with the picture it gave when it was checked
// by eye (set KESTLE_DUMP to a folder to get the pictures). A change of any pixel — a faster filler that
// steps differently, a changed sort or lighting rule — shows here.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine3d/objects.h"
#include "engine3d/render.h"
#include "engine3d/tables.h"
#include "engine_fixture.h"

using namespace engine_test;

namespace {

// A globe of latitude-longitude bands, its faces wound to face outward.
TdsObject globe(const std::string& name, float cx, float cy, float cz, float radius, int bands, int segments)
{
    TdsMesh body;
    const double pi = std::numbers::pi;
    // Both ends are included, so 8 bands give 9 rings. The first and last ring are the poles,
    // where all the segments' vertices practically coincide.
    for (int b = 0; b <= bands; ++b) {
        for (int s = 0; s < segments; ++s) {
            double lat = pi * b / bands - pi / 2, lon = 2 * pi * s / segments;
            body.vertices.push_back({cx + radius * float(std::cos(lat) * std::cos(lon)),
                                     cy + radius * float(std::cos(lat) * std::sin(lon)), cz + radius * float(std::sin(lat))});
        }
    }
    for (int b = 0; b < bands; ++b) {
        for (int s = 0; s < segments; ++s) {
            // The segment number wraps round: with 14 segments, segment 14 is segment 0 again, so
            // the last column closes onto the first without a second row of seam vertices.
            auto at = [&](int bb, int ss) { return static_cast<uint16_t>(bb * segments + (ss % segments)); };
            // In the pole bands one of the two triangles has two coinciding corners and so
            // practically no area.
            body.faces.push_back({at(b, s), at(b + 1, s + 1), at(b + 1, s), 3});
            body.faces.push_back({at(b, s), at(b, s + 1), at(b + 1, s + 1), 6});
        }
    }
    return {name, body};
}

TdsObject box(const std::string& name, float cx, float cy, float cz, float half)
{
    std::vector<TdsPoint> v;
    // The bits of i choose the sides: 1 for +x, 2 for +y, 4 for +z. Corner 5 is (+x, -y, +z); the
    // face table below depends on this numbering.
    for (int i = 0; i < 8; ++i)
        v.push_back({cx + (i & 1 ? half : -half), cy + (i & 2 ? half : -half), cz + (i & 4 ? half : -half)});
    // Each side as two triangles wound to face outward.
    std::vector<TdsFace> f = {{0, 3, 1}, {0, 2, 3}, {4, 7, 6}, {4, 5, 7}, {0, 5, 4}, {0, 1, 5},
                              {2, 7, 3}, {2, 6, 7}, {0, 6, 2}, {0, 4, 6}, {1, 7, 5}, {1, 3, 7}};
    return mesh(name, v, f);
}

Palette test_palette()
{
    // Components stay within 0 to 63, the range that Canvas::dump scales up. Green passes 63 at
    // entry 171 and starts again from 0.
    Palette palette{};
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<uint8_t>(i / 4);
        palette[3 * i + 1] = static_cast<uint8_t>((i * 3 / 8) % 64);
        palette[3 * i + 2] = static_cast<uint8_t>((255 - i) / 4);
    }
    return palette;
}

}  // namespace

TEST(Golden, EachFillModeDrawsTheSameSceneAsWhenChecked)
{
    // Indexed by fill mode. A failing comparison prints the new hash in this same form.
    const uint64_t expected[8] = {
        0xf8716478c5f75905ull, 0xbc495086d2df4f66ull, 0x0fae40249116d473ull, 0x6b534a6c80fa245bull,
        0x5c045eb214c13623ull, 0xb082ab7b153e8902ull, 0xe6b5d68c6c1af058ull, 0x4351820e2bde4adbull,
    };
    const Palette palette = test_palette();
    std::vector<uint8_t> shades(65 * 256);
    fill_shade_rows(64, palette, shades);
    auto translucency = make_translucency_table(palette);
    // Squares of 16 texels alternate between values 200 to 247 and 40 to 199, so a shifted or
    // swapped u or v changes the picture.
    BlockPtr texture = make_texture([](int u, int v) { return ((u / 16 + v / 16) % 2) ? 40 + (u ^ v) % 160 : 200 + v % 48; });

    TdsScene file{{globe("Globe", 0, 0, 0, 40, 8, 14), box("Box", 55, -20, 10, 18)}, {}};
    file.objects.push_back(camera(-90, -160, 70, 10, 0, 0, 35));
    std::vector<Vertex3D> vertices = load(file);
    Object3D& box_object = scene3d().objects[1];
    // The pivot is the box's own centre, so it turns in place. Planar mapping reads the vertices'
    // x and y, so turning after the mapping would give other texture coordinates.
    rotate_object(box_object, vertices, 20, 10, 30, 55, -20, 10);
    map_object_planar(0, vertices, 3);
    map_object_planar(1, vertices, 4);
    set_light_scale(64);
    set_texture(0, texture.get());
    set_two_sided(0);

    for (int mode = 0; mode < 8; ++mode) {
        Canvas canvas(160, 100, 20);
        const bool textured = mode >= FILL_TEXTURE && mode <= FILL_TEXTURE_TRANSLUCENT;
        const bool translucent = mode == FILL_TEXTURE_TRANSLUCENT || mode == FILL_GOURAUD_TRANSLUCENT;
        // One table pointer serves both uses, so it has to be chosen again for each mode.
        set_shade_table(translucent ? translucency->data() : shades.data());
        for (int i = 0; i < 2; ++i) {
            set_object_fill_mode(i, mode);
            set_object_colour(i, textured ? 0 : static_cast<uint8_t>(mode == FILL_WIRE ? 250 : 100 + 60 * i));
        }
        const LoadedCamera& loaded = scene3d().camera;
        set_light(loaded.position.x, loaded.position.y, loaded.position.z + 200);
        set_camera_position(loaded.position.x, loaded.position.y, loaded.position.z);
        set_camera_target(loaded.target.x, loaded.target.y, loaded.target.z);
        update_camera();
        // The count runs on across the objects, which puts the faces of globe and box in one draw
        // list for render_scene.
        int32_t count = 0;
        for (int i = 0; i < scene3d().object_count; ++i)
            project_object(scene3d().objects[static_cast<size_t>(i)], count, vertices);
        render_scene(vertices, count);
        canvas.dump("golden-mode-" + std::to_string(mode), palette);
        // Keeps an almost empty picture from passing on its hash alone: 1000 of the 16000 pixels
        // must differ from background 20, or 100 for wire.
        EXPECT_GT(canvas.painted(20), 1000 / (mode == FILL_WIRE ? 10 : 1)) << "mode " << mode;
        char actual[32];
        std::snprintf(actual, sizeof actual, "0x%016llxull", static_cast<unsigned long long>(canvas.hash()));
        EXPECT_EQ(canvas.hash(), expected[mode]) << "mode " << mode << " now hashes to " << actual;
    }
    // The texture and the tables are locals of this test, so the engine's settings are cleared
    // before they go.
    set_texture(0, nullptr);
    set_shade_table(nullptr);
}
