// The morph part's library: the twelve portraits in one palette of 128 colours, the 42 meshes on their
// features, and the blend table "light.lzw" made for that palette. The previews show each portrait with
// its mesh, and every morph of the chain at steps 0, 5, 10 and 15 as the part itself draws them.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "parts/morph_mesh.h"
#include "tools/forge/art/kestle001/morph_faces.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/art/kit/scene_art.h"
#include "tools/writers/gif_writer.h"
#include "tools/writers/le_bytes.h"

namespace forge {
namespace {

constexpr int PALETTE_COLOURS = BLEND_COLOURS;  // the pictures use entries 0-127; 128-255 stay black
constexpr float DITHER = 0.45f;

std::vector<uint8_t> mesh_bytes(const MorphMesh& mesh)
{
    LittleEndianBytes out;
    for (const MeshPoint& p : mesh) {
        out.i32(p.x);
        out.i32(p.y);
    }
    return out.bytes;
}

// The blend table: at L x 16,384 + a x 128 + b, the palette entry nearest to the mix of L/15 of colour b
// with (15 - L)/15 of colour a (each component truncated); nearness is the sum of the absolute component
// differences, and the lowest entry wins a tie.
std::vector<uint8_t> make_blend_table(const Palette& palette)
{
    std::vector<uint8_t> table(BLEND_TABLE_SIZE);
    for (int level = 0; level < BLEND_LEVELS; ++level)
        for (int a = 0; a < BLEND_COLOURS; ++a)
            for (int b = 0; b < BLEND_COLOURS; ++b) {
                int mix[3];
                for (int k = 0; k < 3; ++k)
                    mix[k] = (palette[a * 3 + k] * (15 - level) + palette[b * 3 + k] * level) / 15;
                int best = 0, best_distance = 1 << 30;
                for (int e = 0; e < 256; ++e) {
                    int d = std::abs(palette[e * 3] - mix[0]) + std::abs(palette[e * 3 + 1] - mix[1]) +
                            std::abs(palette[e * 3 + 2] - mix[2]);
                    if (d < best_distance) {
                        best_distance = d;
                        best = e;
                    }
                }
                table[static_cast<size_t>(level * BLEND_LEVEL_SIZE + a * BLEND_COLOURS + b)] = static_cast<uint8_t>(best);
            }
    return table;
}

RgbImage with_mesh(const Picture& picture, const MorphMesh& mesh)
{
    RgbImage out = to_rgb(picture);
    auto line = [&](MeshPoint a, MeshPoint b) {
        int steps = std::max({std::abs(b.x - a.x), std::abs(b.y - a.y), 1});
        for (int i = 0; i <= steps; ++i) {
            int x = a.x + (b.x - a.x) * i / steps, y = a.y + (b.y - a.y) * i / steps;
            if (x >= 0 && x < out.width && y >= 0 && y < out.height)
                out.at(x, y) = mix(out.at(x, y), rgb8(255, 255, 0), 0.7f);
        }
    };
    for (const MorphTriangle& t : MORPH_TRIANGLE_CORNERS)
        for (int k = 0; k < 3; ++k)
            line(mesh[t[k]], mesh[t[(k + 1) % 3]]);
    return out;
}

// Images side by side in rows of `columns`, 4 pixels apart.
RgbImage grid_of(const std::vector<RgbImage>& images, int columns)
{
    constexpr int GAP = 4;
    const int rows = (static_cast<int>(images.size()) + columns - 1) / columns;
    const int cell_w = images.front().width + GAP, cell_h = images.front().height + GAP;
    RgbImage out(columns * cell_w - GAP, rows * cell_h - GAP);
    for (size_t k = 0; k < images.size(); ++k)
        for (int y = 0; y < images[k].height; ++y)
            for (int x = 0; x < images[k].width; ++x)
                out.at(static_cast<int>(k % columns) * cell_w + x, static_cast<int>(k / columns) * cell_h + y) = images[k].at(x, y);
    return out;
}

BlockPtr picture_block(const Picture& picture)
{
    BlockPtr block(new_block(static_cast<int16_t>(picture.width), static_cast<int16_t>(picture.height)));
    std::memcpy(block->pixels(), picture.pixels.data(), picture.pixels.size());
    return block;
}

// Every morph of the chain at steps 0, 5, 10 and 15, drawn with the part's own warp and blend.
std::vector<RgbImage> morph_previews(const std::vector<Picture>& pictures, const std::array<MorphMesh, MORPH_MESH_FILES>& meshes,
                                        const std::vector<uint8_t>& blend_table, const Palette& palette)
{
    constexpr int SHOWN_STEPS[] = {0, 5, 10, 15};
    constexpr int GAP = 4;
    std::vector<BlockPtr> textures;
    for (const Picture& picture : pictures)
        textures.emplace_back(texture_copy(picture_block(picture).get()));
    std::vector<uint8_t> table = blend_table;
    table.resize(BLEND_TABLE_REACH, 0);
    BlockPtr warp_a(new_block(MORPH_PICTURE_WIDTH, MORPH_PICTURE_HEIGHT));
    BlockPtr warp_b(new_block(MORPH_PICTURE_WIDTH, MORPH_PICTURE_HEIGHT));
    std::vector<uint8_t> output(MORPH_PICTURE_PIXELS);
    alloc_edge_tables(MORPH_PICTURE_HEIGHT);
    std::vector<RgbImage> strips;
    for (int index = 0; index < MORPH_COUNT; ++index) {
        const MorphEntry& entry = MORPH_TABLE[static_cast<size_t>(index)];
        MorphGrid grid = begin_morph_grid(meshes[static_cast<size_t>(entry.source_mesh - 1)],
                                          meshes[static_cast<size_t>(entry.destination_mesh - 1)]);
        RgbImage strip(4 * MORPH_PICTURE_WIDTH + 3 * GAP, MORPH_PICTURE_HEIGHT);
        int step = 0;
        for (int shown = 0; shown < 4; ++shown) {
            for (; step < SHOWN_STEPS[shown]; ++step)
                step_morph_grid(grid);
            warp_grid(grid, textures[static_cast<size_t>(entry.picture_a - 1)].get(),
                      textures[static_cast<size_t>(entry.picture_b - 1)].get(), warp_a.get(), warp_b.get());
            blend_warps({warp_a->pixels(), MORPH_PICTURE_PIXELS}, {warp_b->pixels(), MORPH_PICTURE_PIXELS}, table.data(),
                        step, output);
            for (int y = 0; y < MORPH_PICTURE_HEIGHT; ++y)
                for (int x = 0; x < MORPH_PICTURE_WIDTH; ++x)
                    strip.at(shown * (MORPH_PICTURE_WIDTH + GAP) + x, y) =
                        entry_colour(palette, output[static_cast<size_t>(y) * MORPH_PICTURE_WIDTH + x]);
        }
        strips.push_back(std::move(strip));
    }
    free_edge_tables();
    reset_draw_target();
    return strips;
}

SceneArt make_morph_library()
{
    SceneArt art;
    std::vector<RgbImage> paintings;
    for (int n = 1; n <= MORPH_PICTURES; ++n)
        paintings.push_back(paint_subject(n));

    Palette palette{};
    std::vector<PaletteSource> sources;
    for (const RgbImage& painting : paintings)
        sources.push_back({&painting, nullptr, 1.0f});
    design_palette(sources, palette, 1, PALETTE_COLOURS - 1);  // entry 0 stays black

    const std::array<MorphMesh, MORPH_MESH_FILES> meshes = morph_meshes();
    std::vector<Picture> pictures;
    std::vector<RgbImage> meshed;
    for (int n = 1; n <= MORPH_PICTURES; ++n) {
        Picture picture = quantise(paintings[static_cast<size_t>(n - 1)], palette, 0, PALETTE_COLOURS - 1, DITHER);
        picture.palette = palette;
        const std::string name = "mor" + std::to_string(n) + ".gif";
        art.add(name, encode_gif(picture.width, picture.height, picture.pixels, palette));
        meshed.push_back(with_mesh(picture, mesh_of(subject_layout(n))));
        pictures.push_back(std::move(picture));
    }
    for (int m = 1; m <= MORPH_MESH_FILES; ++m)
        art.add("mors" + std::to_string(m) + ".dat", mesh_bytes(meshes[static_cast<size_t>(m - 1)]));

    const std::vector<uint8_t> blend_table = make_blend_table(palette);
    art.add("light.lzw", encode_gif(256, BLEND_TABLE_SIZE / 256, blend_table, palette));

    // Two sheets: the portraits with their meshes, and each morph of the chain in table order at steps
    // 0, 5, 10 and 15, one row per morph.
    art.preview("pictures", grid_of(meshed, 4));
    art.preview("morphs", grid_of(morph_previews(pictures, meshes, blend_table, palette), 1));
    return art;
}

// The only maker of "kestle.001": it alone drives the toolkit's drawing state while the library is made.
const SceneRegistration registration("kestle.001", 10, "morph", make_morph_library);

}  // namespace
}  // namespace forge
