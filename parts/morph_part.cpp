// The morph part: set-up, the loop that takes one morph step per music row, and the frees.
#include "parts/morph_part.h"

#include "engine3d/raster.h"
#include "formats/gif.h"
#include "formats/le_bytes.h"
#include "formats/library.h"
#include "parts/cues.h"
#include "platform/clock.h"
#include "platform/show_constants.h"
#include "runtime/frame_lock.h"
#include "runtime/frame_pacing.h"
#include "runtime/scenes.h"
#include "runtime/show.h"
#include "runtime/sound.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr const char* MORPH_LIBRARY = "kestle.001";
constexpr const char* BLEND_TABLE_MEMBER = "light.lzw";
constexpr int16_t MORPH_X = 32;  // the morph sits in the middle of the 320-pixel screen
constexpr uint32_t FADE_IN_DELAY_MS = 1;
constexpr uint32_t WINDOWED_PASS_PAUSE_MS = 4;
constexpr uint8_t WHITE = 63;
constexpr int WHITE_ENTRY = 255;
constexpr int VOLUME_FADE_STEP = 4;  // of 255

MorphState g_morph;
Palette g_part_palette{};

// The colour table of "light.lzw", which is never shown.
Palette g_blend_palette{};

std::string picture_name(int number) { return "mor" + std::to_string(number) + ".gif"; }
std::string mesh_name(int number) { return "mors" + std::to_string(number) + ".dat"; }

OwnedBlock& picture(int number) { return g_morph.pictures[static_cast<size_t>(number - 1)]; }

// Loads a morph picture into the part palette as a texture with room for 256 rows. A missing member is
// fatal in the library's own way; a member that is not a picture this reader decodes is fatal here.
void load_picture(int number)
{
    const std::string name = picture_name(number);
    const BlockPtr loaded(load_gif(name.c_str(), part_palette()));
    if (loaded == nullptr)
        fatal_exit(true, "\nCannot read picture: %s\n", name.c_str());
    picture(number) = texture_copy(loaded.get());
}

void load_meshes()
{
    for (int i = 0; i < MORPH_COUNT; ++i) {
        load_mesh(mesh_name(MORPH_TABLE[i].source_mesh).c_str(), g_morph.meshes[2 * i]);
        load_mesh(mesh_name(MORPH_TABLE[i].destination_mesh).c_str(), g_morph.meshes[2 * i + 1]);
    }
}

// The closing fade, one step: the volume by 4 of 255, every palette entry by one unit.
void closing_fade_step()
{
    int volume = SDIGetVolume() * 255 / 100;
    if (volume >= VOLUME_FADE_STEP)
        volume -= VOLUME_FADE_STEP;
    SDISetVolume(volume * 100 / 255);
    fade_step_down(0, 255, part_palette());
    set_palette_range(0, 255, part_palette());
}

void take_step(int order)
{
    step_morph_grid(g_morph.grid);
    if (++g_morph.step == MORPH_STEPS) {
        g_morph.step = 0;
        g_morph.morph_index = (g_morph.morph_index + 1) % MORPH_COUNT;
        start_morph();
    }
    ++g_morph.rows_processed;
    if (order == MORPH_FADE_ORDER)
        closing_fade_step();
}

void redraw()
{
    warp_pictures();
    blend_warps({g_morph.warp_a->pixels(), MORPH_PICTURE_PIXELS}, {g_morph.warp_b->pixels(), MORPH_PICTURE_PIXELS},
                g_morph.blend_table.data(), g_morph.step, {g_morph.output->pixels(), MORPH_PICTURE_PIXELS});
    reset_draw_target();
    put_block(MORPH_X, 0, g_morph.output, BLOCK_OPAQUE);
    ++g_morph.redraws;
}

}  // namespace

MorphState& morph_state()
{
    return g_morph;
}

Palette& part_palette()
{
    return g_part_palette;
}

void load_blend_table()
{
    g_morph.blend_picture = load_gif(BLEND_TABLE_MEMBER, g_blend_palette);
    const Block* table = g_morph.blend_picture;
    const int64_t pixels = table == nullptr ? 0 : int64_t{std::max<int16_t>(table->width, 0)} * std::max<int16_t>(table->height, 0);
    if (pixels < BLEND_TABLE_SIZE)
        fatal_exit(true, "\nBlend table too small: %s\n", BLEND_TABLE_MEMBER);
    g_morph.blend_table.assign(BLEND_TABLE_REACH, 0);
    std::copy_n(table->pixels(), BLEND_TABLE_SIZE, g_morph.blend_table.begin());
}

void decode_mesh(std::span<const uint8_t> bytes, MorphMesh& destination)
{
    destination = MorphMesh{};
    for (size_t i = 0; i < MESH_POINTS && (i + 1) * 8 <= bytes.size(); ++i)
        destination[i] = {static_cast<int32_t>(le32_at(&bytes[i * 8])),
                          static_cast<int32_t>(le32_at(&bytes[i * 8 + 4]))};
}

void load_mesh(const char* name, MorphMesh& destination)
{
    destination = MorphMesh{};
    DataFile file = open_data_file(name);
    if (!file)
        return;
    std::array<uint8_t, MESH_FILE_SIZE> bytes{};
    const size_t got = file.read(bytes.data(), bytes.size());
    decode_mesh(std::span<const uint8_t>(bytes.data(), got), destination);
}

void start_morph()
{
    const auto i = static_cast<size_t>(g_morph.morph_index);
    g_morph.grid = begin_morph_grid(g_morph.meshes[2 * i], g_morph.meshes[2 * i + 1]);
}

void warp_pictures()
{
    const MorphEntry& entry = MORPH_TABLE[static_cast<size_t>(g_morph.morph_index)];
    warp_grid(g_morph.grid, picture(entry.picture_a), picture(entry.picture_b), g_morph.warp_a, g_morph.warp_b);
}

void advance_morph(MusicPosition position)
{
    const int p = song_position(position.order, position.row);
    while (g_morph.rows_processed < p)
        take_step(position.order);
    // Only a position past the last redrawn one shows anything new: a position that moved backwards
    // leaves the picture as it is.
    if (p <= g_morph.row_rendered)
        return;
    redraw();
    g_morph.row_rendered = p;
}

void update_morph()
{
    advance_morph(music_position());
}

void set_up_morph_part()
{
    FrameLockGuard lock;
    open_library_file(MORPH_LIBRARY);
    load_picture(1);
    load_picture(2);
    reset_draw_target();
    set_clip(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    set_palette_range(0, 255, Palette{});
    // The opening's last frame is still on the screen: the sides would show it in this part's colours.
    clear_target(0);
    put_block(MORPH_X, 0, picture(1), BLOCK_OPAQUE);
    fade_in(0, 255, FADE_IN_DELAY_MS, part_palette());
    for (int number : LATER_PICTURE_ORDER)
        load_picture(number);
    load_meshes();
    g_morph.warp_a = new_block_from_target(0, 0, MORPH_PICTURE_WIDTH - 1, MORPH_PICTURE_HEIGHT - 1);
    g_morph.warp_b = new_block_from_target(0, 0, MORPH_PICTURE_WIDTH - 1, MORPH_PICTURE_HEIGHT - 1);
    g_morph.output = new_block_from_target(0, 0, MORPH_PICTURE_WIDTH - 1, MORPH_PICTURE_HEIGHT - 1);
    set_rgb(WHITE_ENTRY, WHITE, WHITE, WHITE, part_palette());
    set_palette_range(0, 255, part_palette());
    set_color(WHITE_ENTRY);
    load_blend_table();
    alloc_edge_tables(MORPH_PICTURE_HEIGHT);
    stop_module();
    start_module(MORPH_MODULE, 0);
    g_morph.step = 0;
    g_morph.morph_index = 0;
    g_morph.rows_processed = 0;
    g_morph.row_rendered = 0;
    g_morph.redraws = 0;
}

void run_morph_sequence()
{
    enter_scene("morphs");
    start_morph();
    while (AMPGETPATTERN() < MORPH_END_ORDER) {
        if (windowed()) {
            {
                FrameLockGuard lock;
                update_morph();
            }
            clock_sleep_ms(WINDOWED_PASS_PAUSE_MS);
        } else {
            // The full-screen program polls as fast as the music can move, but never spins a core.
            update_morph();
            pause_between_polls();
        }
    }
}

void tear_down_morph_part()
{
    release_morph_part();
}

void release_morph_part()
{
    g_morph.blend_picture.reset();
    g_morph.blend_table = {};
    // Every picture, not only the current morph's two: the part frees all it allocated.
    for (OwnedBlock& block : g_morph.pictures)
        block.reset();
    g_morph.warp_a.reset();
    g_morph.warp_b.reset();
    g_morph.output.reset();
    free_edge_tables();
}

void run_morph_part()
{
    set_up_morph_part();
    run_morph_sequence();
    tear_down_morph_part();
}
