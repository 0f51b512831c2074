// Shared set-up of the 3D engine tests: a block as the drawing target, image hashes, scene fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine3d/raster.h"
#include "engine3d/scene.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "tools/writers/tds_writer.h"

namespace engine_test {

// A block of the given size and background as the current drawing target, with edge tables for its rows.
class Canvas {
public:
    Canvas(int16_t width, int16_t height, uint8_t background = 0) : block_(new_block(width, height))
    {
        std::fill(block_->pixels(), block_->pixels() + width * height, background);
        set_draw_target(block_.get());
        alloc_edge_tables(height);
    }
    ~Canvas()
    {
        reset_draw_target();
        free_edge_tables();
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return block_->width; }
    int height() const { return block_->height; }
    uint8_t at(int x, int y) const { return block_->pixels()[y * width() + x]; }
    uint8_t* row(int y) { return block_->pixels() + y * width(); }
    Block* block() { return block_.get(); }
    std::vector<uint8_t> pixels() const
    {
        return std::vector<uint8_t>(block_->pixels(), block_->pixels() + width() * height());
    }
    // FNV-1a over the pixels.
    uint64_t hash() const
    {
        uint64_t h = 14695981039346656037ull;
        for (uint8_t p : pixels())
            h = (h ^ p) * 1099511628211ull;
        return h;
    }
    // Pixels that differ from the background.
    int painted(uint8_t background = 0) const
    {
        int count = 0;
        for (uint8_t p : pixels())
            count += p != background;
        return count;
    }
    // With KESTLE_DUMP set, writes the picture as a PPM in that folder, for a person to look at.
    void dump(const std::string& name, const Palette& palette) const
    {
        const char* folder = std::getenv("KESTLE_DUMP");
        if (!folder)
            return;
        std::FILE* file = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
        if (!file)
            return;
        std::fprintf(file, "P6 %d %d 255\n", width(), height());
        for (uint8_t p : pixels())
            for (int k = 0; k < 3; ++k)
                std::fputc(palette[3 * p + k] * 255 / 63, file);
        std::fclose(file);
    }

private:
    BlockPtr block_;
};

inline PolyVertex vertex(int16_t x, int16_t y, int32_t u = 0, int32_t v = 0, int16_t shade = 0)
{
    return {x, y, u, v, shade};
}

// A 256 x 256 texture whose texel (u, v) is the given function of u and v.
template <typename Texel>
BlockPtr make_texture(Texel texel)
{
    BlockPtr texture(new_block(256, 256));
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u)
            texture->pixels()[v * 256 + u] = static_cast<uint8_t>(texel(u, v));
    return texture;
}

// A mesh object of the editor section.
inline TdsObject mesh(const std::string& name, std::vector<TdsPoint> vertices, std::vector<TdsFace> faces)
{
    TdsMesh body;
    body.vertices = std::move(vertices);
    body.faces = std::move(faces);
    return {name, body};
}

// A square of two triangles in the plane z, centred on (x, y), facing -z (its normals point to +z).
inline TdsObject square(const std::string& name, float x, float y, float z, float half = 10)
{
    return mesh(name,
                {{x - half, y - half, z}, {x + half, y - half, z}, {x + half, y + half, z}, {x - half, y + half, z}},
                {{0, 2, 1, 7}, {0, 3, 2, 7}});
}

inline TdsObject camera(float px, float py, float pz, float tx, float ty, float tz, float lens = 50)
{
    return {"Camera01", TdsCamera{{px, py, pz}, {tx, ty, tz}, 0, lens}};
}

inline TdsNode node(const std::string& name, int16_t parent, std::vector<TdsPositionKey> positions = {},
                    std::vector<TdsRotationKey> rotations = {})
{
    TdsNode n;
    n.name = name;
    n.parent = parent;
    n.position_keys = std::move(positions);
    n.rotation_keys = std::move(rotations);
    return n;
}

// Loads the scene's bytes into the tables and a vertex array of the given size.
inline std::vector<Vertex3D> load(const std::vector<uint8_t>& bytes, size_t capacity = 4096)
{
    std::vector<Vertex3D> vertices(capacity);
    load_3ds_memory(bytes, vertices);
    return vertices;
}

inline std::vector<Vertex3D> load(const TdsScene& scene, size_t capacity = 4096)
{
    return load(write_tds(scene), capacity);
}

}  // namespace engine_test
