// Any bytes as two morph meshes (the first 288 bytes the source, the rest the destination), read as
// mesh files, then the grid moved on to one step of the morph (chosen by the input's length) and both
// pictures warped onto it and blended as the morph part draws them. (One redraw a run: a whole morph of
// 16 redraws is too slow under the sanitizers for the fuzzer to get anywhere.)
#include "parts/morph_mesh.h"
#include "parts/morph_part.h"

#include <vector>

namespace {

// Textures with room for 256 rows, as the part's texture copies are; any texel a mesh addresses is inside.
Block* patterned_texture(uint8_t seed)
{
    BlockPtr picture(new_block(MORPH_PICTURE_WIDTH, MORPH_PICTURE_HEIGHT));
    for (int i = 0; i < MORPH_PICTURE_PIXELS; ++i)
        picture->pixels()[i] = static_cast<uint8_t>(i * 7 + seed + i / MORPH_PICTURE_WIDTH);
    return texture_copy(picture.get());
}

std::vector<uint8_t> blend_table()
{
    std::vector<uint8_t> table(BLEND_TABLE_REACH);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i ^ i >> 8);
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BlockPtr picture_a(patterned_texture(3));
    static BlockPtr picture_b(patterned_texture(101));
    static BlockPtr warp_a(new_block(MORPH_PICTURE_WIDTH, MORPH_PICTURE_HEIGHT));
    static BlockPtr warp_b(new_block(MORPH_PICTURE_WIDTH, MORPH_PICTURE_HEIGHT));
    static BlockPtr output(new_block(MORPH_PICTURE_WIDTH, MORPH_PICTURE_HEIGHT));
    static const std::vector<uint8_t> table = blend_table();
    static const bool edges = (alloc_edge_tables(MORPH_PICTURE_HEIGHT), true);
    (void)edges;

    const size_t split = std::min<size_t>(size, MESH_FILE_SIZE);
    MorphMesh source{}, destination{};
    decode_mesh({data, split}, source);
    decode_mesh({data + split, size - split}, destination);

    MorphGrid grid = begin_morph_grid(source, destination);
    const int step = static_cast<int>(size % MORPH_STEPS);
    for (int i = 0; i < step; ++i)
        step_morph_grid(grid);
    warp_grid(grid, picture_a.get(), picture_b.get(), warp_a.get(), warp_b.get());
    blend_warps({warp_a->pixels(), MORPH_PICTURE_PIXELS}, {warp_b->pixels(), MORPH_PICTURE_PIXELS}, table.data(), step,
                {output->pixels(), MORPH_PICTURE_PIXELS});
    reset_draw_target();
    return 0;
}
