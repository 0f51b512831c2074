// The drawing target, image blocks, clipping and the single-colour primitives.
//
// All toolkit state is global: one current drawing target at a time, operations take no context.
// Coordinates and sizes are 16-bit signed; rectangles are two inclusive corners.
#pragma once

#include <cstdint>
#include <memory>

// An 8-bit image in one allocation: width, height, width x height palette indices row by row from the
// top, then one spare byte (width x height + 5 bytes in all). Colour 0 is the transparent colour.
struct Block {
    int16_t width;
    int16_t height;

    uint8_t* pixels() { return reinterpret_cast<uint8_t*>(this) + sizeof(Block); }
    const uint8_t* pixels() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(Block); }
};
static_assert(sizeof(Block) == 4, "a block's pixels follow its two 16-bit sizes directly");

enum VideoType : int16_t {
    VIDEO_WINDOWED = 0,
    VIDEO_FULLSCREEN = 1,
    VIDEO_TEXT = 3,
};

constexpr int BLOCK_OPAQUE = 0;
constexpr int BLOCK_TRANSPARENT = 1;

// The one current drawing surface and its inclusive clip rectangle.
struct DrawTarget {
    uint8_t* pixels;
    int16_t width;  // also the row length
    int16_t height;
    int16_t clip_left;
    int16_t clip_top;
    int16_t clip_right;
    int16_t clip_bottom;
};

void init_graphics(uint8_t* buffer, int16_t width, int16_t height, VideoType type);
void restore_text_mode();
VideoType video_type();

void set_draw_target(Block* block);
void reset_draw_target();
const DrawTarget& draw_target();
uint8_t* screen_pixels();
void set_clip(int16_t left, int16_t top, int16_t right, int16_t bottom);
void clear_target(uint8_t colour);

Block* new_block(int16_t width, int16_t height);
Block* new_block_from_target(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void free_block(Block* block);
int16_t block_width(const Block* block);
int16_t block_height(const Block* block);

void put_block(int16_t x, int16_t y, const Block* block, int mode);
void put_block_scaled(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const Block* block, int mode);
void copy_block_region(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const Block* source,
                       int16_t dest_x, int16_t dest_y, Block* destination);

// Single-colour primitives; each takes the draw lock for its own duration.
void set_color(uint8_t colour);
void put_pixel(int16_t x, int16_t y);
void fill_bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void draw_hline(int32_t x1, int32_t x2, int32_t y);

// Owner of a block for scopes that must free it on every path.
struct BlockDeleter {
    void operator()(Block* block) const { free_block(block); }
};
using BlockPtr = std::unique_ptr<Block, BlockDeleter>;
