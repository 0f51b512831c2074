// The morph part (library "kestle.001", music "THINGS.S3M"): a chain of 35 picture morphs, one step per
// music row, 16 rows per morph. During order 12 the picture and the music fade out one step per row;
// order 13 ends the part. The grid, the chain and the drawing of one redraw are in parts/morph_mesh.h.
//
// The part draws only the 256 x 200 morph at (32, 0); the screen's sides stay black.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "parts/morph_mesh.h"
#include "platform/music.h"
#include "toolkit/graphics.h"
#include "toolkit/owned_block.h"
#include "toolkit/palette.h"

// The palette of parts two to four: the morph pictures' shared colour table, entry 255 white.
Palette& part_palette();

// Everything the part holds while it runs.
struct MorphState {
    std::array<OwnedBlock, MORPH_PICTURES> pictures{};  // "mor1.gif" ... "mor12.gif", each with room for 256 rows
    std::array<MorphMesh, 2 * MORPH_COUNT> meshes{};     // source, destination of each morph, in table order
    MorphGrid grid;
    OwnedBlock warp_a;
    OwnedBlock warp_b;
    OwnedBlock output;
    OwnedBlock blend_picture;           // "light.lzw"
    std::vector<uint8_t> blend_table;   // its pixels, with room for every index the look-up can make
    int step = 0;                       // 0-15, also the blend level
    int morph_index = 0;                // 0-34
    int rows_processed = 0;             // song position up to which steps were taken
    int row_rendered = 0;               // song position at which the output was last drawn
    int redraws = 0;                    // how many times the output was drawn (for tests and the recorder)
};
MorphState& morph_state();

// The whole part: set-up with the first picture fading in, the morphs until order 13, the frees.
void run_morph_part();

// The steps of run_morph_part.
void set_up_morph_part();   // everything before the loop, the frame lock held in the windowed program
void run_morph_sequence();  // the loop
void tear_down_morph_part();
// Frees everything the part holds; the tear-down ends with it, and a seek that leaves the part calls it.
void release_morph_part();

// Reads one mesh member (36 points of x then y, signed 32-bit little-endian). A missing member is fatal;
// a short one fills the points it holds and leaves the rest at 0.
void load_mesh(const char* name, MorphMesh& destination);
// The points a mesh file's bytes hold, as load_mesh reads them (those past the bytes' end 0).
void decode_mesh(std::span<const uint8_t> bytes, MorphMesh& destination);
// Loads "light.lzw" as the blend table; a picture of fewer than 262,144 pixels is fatal (it would be read
// past its end).
void load_blend_table();
// Sets the current morph up from the morph index: its pictures, grid and texture coordinates.
void start_morph();
// Draws the two pictures of the current morph, warped onto the current grid, into warp A and warp B.
void warp_pictures();
// One pass of the loop: polls the song position and hands it to advance_morph.
void update_morph();
// The pass for a given song position: one step per row passed since the last pass (a fade step for each
// of them during the closing order), then at most one redraw onto the screen.
void advance_morph(MusicPosition position);
