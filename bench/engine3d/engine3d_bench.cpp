// The 3D engine's costs: each filler's pixels per second on a small and a large triangle beside memset of
// as many bytes, a whole frame of a 5,000-face scene, building the tables, and loading a 10,000-face
// scene beside an independent importer's parse of the same bytes.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "engine3d/objects.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "engine3d/tables.h"
#include "toolkit/graphics.h"
#include "tools/writers/tds_writer.h"

namespace {

// A 320 x 200 drawing target with edge tables, a texture and tables for every filler.
struct Stage {
    BlockPtr screen{new_block(320, 200)};
    BlockPtr texture{new_block(256, 256)};
    std::vector<uint8_t> shades = std::vector<uint8_t>(256 * 256);
    std::vector<uint8_t> blend = std::vector<uint8_t>(256 * 256);

    // The fillers take neither the draw target nor the edge tables as arguments, so both are set
    // here, with edge tables for the screen's 200 lines. This happens once per process: a
    // benchmark that moves the draw target must put it back, or the later fills go elsewhere.
    Stage()
    {
        set_draw_target(screen.get());
        alloc_edge_tables(200);
        for (int i = 0; i < 256 * 256; ++i) {
            // The low byte of i * 7 is mixed with the row number, so rows differ: i = 300 gives
            // 2100 ^ 1 = 2101, stored as 53. pixels_of() overwrites the texture and rebuilds it
            // from the same formula, so the two places must change together.
            texture->pixels()[i] = static_cast<uint8_t>((i * 7) ^ (i >> 8));
            shades[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 13);
            // Halves of the index's high and low bytes are added: i = 0x6432 gives 100 / 2 + 50 /
            // 2 = 75. The largest sum is 127 + 127 = 254, so the cast loses nothing.
            blend[static_cast<size_t>(i)] = static_cast<uint8_t>((i >> 8) / 2 + (i & 255) / 2);
        }
    }
};

Stage& stage()
{
    // Built on the first call and shared from then on, so what one benchmark leaves in the screen,
    // the texture or the tables is what the next one finds.
    static Stage the_stage;
    return the_stage;
}

const PolyTriangle SMALL = {PolyVertex{10, 10, 0, 0, 10}, PolyVertex{20, 12, 40, 5, 30}, PolyVertex{13, 20, 8, 50, 20}};
const PolyTriangle LARGE = {PolyVertex{10, 10, 0, 0, 10}, PolyVertex{120, 20, 200, 30, 60}, PolyVertex{40, 105, 20, 180, 30}};

// The filler numbers follow the order of FILLER_NAMES, and registration runs over 0 to 6. A new
// filler needs a case here, a name there and a higher loop bound; a number without its own case
// draws with the last filler.
int draw(int filler, const PolyTriangle& t)
{
    Stage& s = stage();
    switch (filler) {
    case 0:
        fill_flat_triangle(t);
        break;
    case 1:
        fill_gouraud_triangle(t);
        break;
    case 2:
        fill_gouraud_translucent_triangle(t, s.blend.data());
        break;
    case 3:
        fill_textured_triangle(t, s.texture.get());
        break;
    case 4:
        fill_flat_textured_triangle(t, s.texture.get(), 20, s.shades.data());
        break;
    case 5:
        fill_gouraud_textured_triangle(t, s.texture.get(), s.shades.data());
        break;
    default:
        fill_translucent_textured_triangle(t, s.texture.get(), s.blend.data());
        break;
    }
    return 0;
}

// Pixels the filler writes for the triangle: counted on a cleared target.
int64_t pixels_of(int filler, const PolyTriangle& t)
{
    Stage& s = stage();
    // With the draw colour, the texture and both tables all 1, a look-up gives 1 whatever its
    // index, so a written pixel stands out from the cleared 0.
    std::memset(s.screen->pixels(), 0, 320 * 200);
    set_color(1);
    std::vector<uint8_t> ones(256 * 256, 1);
    // The tables are saved as copies and put back after the count; without that the timed fills
    // would read constant tables. The texture has no copy and is computed again instead.
    std::vector<uint8_t> before(s.shades);
    std::vector<uint8_t> before_blend(s.blend);
    s.shades = ones;
    s.blend = ones;
    std::memset(s.texture->pixels(), 1, 256 * 256);
    draw(filler, t);
    int64_t count = 0;
    for (int i = 0; i < 320 * 200; ++i)
        count += s.screen->pixels()[i] != 0;
    s.shades = before;
    s.blend = before_blend;
    for (int i = 0; i < 256 * 256; ++i)
        s.texture->pixels()[i] = static_cast<uint8_t>((i * 7) ^ (i >> 8));
    return count;
}

const char* FILLER_NAMES[] = {"flat", "gouraud", "gouraud_translucent", "textured", "flat_textured",
                              "gouraud_textured", "translucent_textured"};

void fill_bench(benchmark::State& state, int filler, const PolyTriangle& t)
{
    // Counting comes before the timed loop, and set_color(7) must come after it, because
    // pixels_of() leaves the draw colour at 1.
    const int64_t pixels = pixels_of(filler, t);
    set_color(7);
    for (auto _ : state) {
        draw(filler, t);
        // Makes the compiler assume the pixels are read, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    // Items are pixels here, so the reported items per second is the fill rate.
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["pixels"] = static_cast<double>(pixels);
}

void memset_bench(benchmark::State& state, int64_t pixels)
{
    // Writes one contiguous run from the top left of the screen, so pixels must not exceed 64,000.
    // The colour changes on each pass and wraps from 255 to 0.
    uint8_t* target = stage().screen->pixels();
    uint8_t colour = 0;
    for (auto _ : state) {
        std::memset(target, ++colour, static_cast<size_t>(pixels));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["pixels"] = static_cast<double>(pixels);
}

// The initialiser runs before main, so these benchmarks are registered by the time the library
// looks for them. The constant itself only gives the lambda something to initialise.
const bool fillers_registered = [] {
    for (int filler = 0; filler < 7; ++filler) {
        // The filler number is captured by value because the loop variable is gone when the
        // benchmark runs; the triangles are globals and can be used by reference.
        benchmark::RegisterBenchmark((std::string("Fill/small/") + FILLER_NAMES[filler]).c_str(),
                                     [filler](benchmark::State& s) { fill_bench(s, filler, SMALL); });
        benchmark::RegisterBenchmark((std::string("Fill/large/") + FILLER_NAMES[filler]).c_str(),
                                     [filler](benchmark::State& s) { fill_bench(s, filler, LARGE); });
    }
    // The byte count is what the textured filler, number 3, writes for the same triangle. It is
    // taken when the benchmark runs, not at registration, so the stage is not built early.
    benchmark::RegisterBenchmark("Fill/small/memset", [](benchmark::State& s) { memset_bench(s, pixels_of(3, SMALL)); });
    benchmark::RegisterBenchmark("Fill/large/memset", [](benchmark::State& s) { memset_bench(s, pixels_of(3, LARGE)); });
    return true;
}();

// A globe of latitude-longitude bands wound to face outward: 2 x bands x segments faces.
TdsMesh globe(float radius, int bands, int segments)
{
    TdsMesh body;
    const double pi = std::numbers::pi;
    for (int b = 0; b <= bands; ++b)
        for (int s = 0; s < segments; ++s) {
            // Latitude runs from -90 to 90 degrees over bands + 1 rings, so 25 bands of 50
            // segments give 26 x 50 = 1,300 vertices. Each pole is a whole ring of 50 vertices at
            // practically one point.
            double lat = pi * b / bands - pi / 2, lon = 2 * pi * s / segments;
            body.vertices.push_back({radius * float(std::cos(lat) * std::cos(lon)),
                                     radius * float(std::cos(lat) * std::sin(lon)), radius * float(std::sin(lat))});
        }
    for (int b = 0; b < bands; ++b)
        for (int s = 0; s < segments; ++s) {
            // The modulo closes the seam: with 50 segments, at(0, 50) is vertex 0 again. Indices
            // must fit 16 bits, which limits (bands + 1) x segments to 65,536.
            auto at = [&](int bb, int ss) { return static_cast<uint16_t>(bb * segments + ss % segments); };
            // Two triangles share the diagonal from (b, s) to (b + 1, s + 1). In the first and
            // last band one of the two has practically no area, because two of its corners lie at
            // the pole.
            body.faces.push_back({at(b, s), at(b + 1, s + 1), at(b + 1, s), 3});
            body.faces.push_back({at(b, s), at(b, s + 1), at(b + 1, s + 1), 6});
        }
    return body;
}

// Two globes of 2,500 faces each, seen whole on a 320 x 200 screen, drawn in one fill mode.
void frame_bench(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    Stage& s = stage();
    TdsMesh half = globe(45, 25, 50);
    // The copy is shifted by 100 with a radius of 45, so the globes span -45 to 45 and 55 to 145
    // and leave a gap of 10. The camera aims at x = 50, the middle of it.
    TdsMesh other = half;
    for (TdsPoint& p : other.vertices)
        p.x += 100;
    TdsScene file{{{"A", half}, {"B", other}, {"Camera", TdsCamera{{50, -260, 60}, {50, 0, 0}, 0, 35}}}, {}};
    std::vector<uint8_t> bytes = write_tds(file);
    std::vector<Vertex3D> vertices(20000);
    load_3ds_memory(bytes, vertices);
    for (int i = 0; i < 2; ++i) {
        set_object_fill_mode(i, mode);
        // The textured modes get 0, the number under which set_texture() registers the texture
        // below; the other modes get 100.
        set_object_colour(i, mode >= FILL_TEXTURE && mode <= FILL_TEXTURE_TRANSLUCENT ? 0 : 100);
        map_object_planar(i, vertices, 3);
    }
    set_texture(0, s.texture.get());
    set_shade_table(s.shades.data());
    set_light_scale(64);
    set_light(0, -300, 300);
    const LoadedCamera& camera = scene3d().camera;
    int32_t drawn = 0;
    for (auto _ : state) {
        std::memset(s.screen->pixels(), 0, 320 * 200);
        set_camera_position(camera.position.x, camera.position.y, camera.position.z);
        set_camera_target(camera.target.x, camera.target.y, camera.target.z);
        update_camera();
        // The count starts at 0 in each frame and passes through project_object() for both
        // objects, so that render_scene() receives the faces of the whole scene. Clearing the
        // screen and updating the camera are timed as part of the frame.
        int32_t count = 0;
        for (int i = 0; i < scene3d().object_count; ++i)
            project_object(scene3d().objects[static_cast<size_t>(i)], count, vertices);
        render_scene(vertices, count);
        drawn = count;
    }
    state.counters["faces"] = scene3d().face_count;
    state.counters["drawn"] = drawn;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// DenseRange includes both ends, so this runs eight modes, 0 to 7.
BENCHMARK(frame_bench)->Name("Frame/5000_faces/mode")->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

Palette random_palette()
{
    Palette palette{};
    // The fixed seed gives the same palette in every run, so table timings can be compared;
    // components stay within 0 to 63.
    std::mt19937 random(3);
    for (uint8_t& c : palette)
        c = static_cast<uint8_t>(random() % 64);
    return palette;
}

void BM_build_shade_table(benchmark::State& state)
{
    const Palette palette = random_palette();
    for (auto _ : state)
        benchmark::DoNotOptimize(build_shade_table(64, palette));
}
BENCHMARK(BM_build_shade_table)->Unit(benchmark::kMillisecond);

void BM_make_translucency_table(benchmark::State& state)
{
    const Palette palette = random_palette();
    for (auto _ : state)
        benchmark::DoNotOptimize(make_translucency_table(palette));
}
BENCHMARK(BM_make_translucency_table)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> ten_thousand_faces()
{
    TdsScene file;
    for (int i = 0; i < 4; ++i) {
        // Parts of radius 30 stand 70 apart, which leaves 10 between neighbours.
        TdsMesh part = globe(30, 25, 50);  // 2,500 faces
        for (TdsPoint& p : part.vertices)
            p.x += 70.0f * i;
        file.objects.push_back({"Part" + std::to_string(i), part});
    }
    file.objects.push_back({"Camera", TdsCamera{{0, -300, 50}, {100, 0, 0}, 0, 35}});
    for (int i = 0; i < 4; ++i) {
        TdsNode node;
        node.name = "Part" + std::to_string(i);
        // Each node hangs on the one before it, a chain four deep: the parents are -1, 0, 1 and 2.
        node.parent = static_cast<int16_t>(i - 1);
        node.position_keys = {{0, {70.0f * i, 0, 0}}, {100, {70.0f * i, 0, 50}}};
        node.rotation_keys = {{0, 0.5f, {0, 0, 1}}};
        file.nodes.push_back(node);
    }
    return write_tds(file);
}

void BM_load_3ds_10000_faces(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ten_thousand_faces();
    std::vector<Vertex3D> vertices(20000);
    for (auto _ : state) {
        // Each pass loads into the same buffer, so allocating it is not part of the time.
        load_3ds_memory(bytes, vertices);
        benchmark::DoNotOptimize(scene3d().face_count);
    }
    state.counters["faces"] = scene3d().face_count;
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_load_3ds_10000_faces)->Unit(benchmark::kMicrosecond);

void BM_importer_parse_10000_faces(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ten_thousand_faces();
    unsigned faces = 0;
    for (auto _ : state) {
        // The importer owns the scene it returns, so constructing it inside the loop times the
        // release of the scene too.
        Assimp::Importer importer;
        // Flags of 0 ask for no post-processing, which keeps this to parsing; the "3ds" hint
        // stands in for the file extension that a memory buffer lacks.
        const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "3ds");
        faces = 0;
        // A failed parse returns null, and the faces counter then shows 0.
        for (unsigned i = 0; scene && i < scene->mNumMeshes; ++i)
            faces += scene->mMeshes[i]->mNumFaces;
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = faces;
}
BENCHMARK(BM_importer_parse_10000_faces)->Unit(benchmark::kMicrosecond);

}  // namespace
