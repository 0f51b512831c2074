/*
 * Draws 8-bit palette images and single-colour shapes into one global target, which is either the
 * screen buffer or a block. init_graphics has to run before anything is drawn to the screen, since
 * it sets up the screen, the target, the system font and a full clip. set_draw_target then
 * switches surfaces and resets the clip, so a narrower set_clip must follow it. The block calls
 * copy or scale rows inside the clip of g_target, while the primitives write g_colour under
 * g_draw_lock. The row helpers do no clipping and rely on coordinates trimmed beforehand.
 */
#include "toolkit/graphics.h"

#include "formats/fatal_exit.h"
#include "toolkit/text.h"
#include "vktbase/vktbase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Kept apart from g_target so that set_draw_target(nullptr) can restore the screen after drawing
// into a block.
struct Screen {
    uint8_t* pixels = nullptr;
    int16_t width = 0;
    int16_t height = 0;
};

Screen g_screen;
// Its pixel pointer is borrowed: a block must stay allocated for as long as it is the target.
DrawTarget g_target{};
uint8_t g_colour = 0;
VideoType g_video_type = VIDEO_WINDOWED;
Font* g_system_font = nullptr;
// Guards the single-colour primitives only; the show thread is the only one that draws.
std::mutex g_draw_lock;
// A fatal end that asks for text mode gets it in every program the toolkit is part of, from its start:
// loaders fail before the graphics start-up too (tools, tests), and their ends are the same there.
[[maybe_unused]] const bool g_fatal_exit_text_mode = (set_fatal_exit_text_mode(restore_text_mode), true);

// Rows lie exactly width bytes apart, without padding. y is not checked here.
uint8_t* target_row(int y) { return g_target.pixels + static_cast<ptrdiff_t>(y) * g_target.width; }

// Copies count bytes, leaving the destination unchanged wherever the source byte is 0. Every destination
// byte is stored (the old value where the source is 0) so that the loop compiles to vector selects.
void copy_nonzero(uint8_t* destination, const uint8_t* source, int count)
{
    for (int i = 0; i < count; ++i) {
        uint8_t pixel = source[i];
        destination[i] = pixel ? pixel : destination[i];
    }
}

void copy_row(uint8_t* destination, const uint8_t* source, int count, int mode)
{
    // A mode other than BLOCK_OPAQUE counts as transparent.
    if (mode == BLOCK_OPAQUE)
        std::memcpy(destination, source, static_cast<size_t>(count));
    else
        copy_nonzero(destination, source, count);
}

// One row of a scaled blit, two target pixels per step of the 16.16 column position.
void scale_row_opaque(uint8_t* target, const uint8_t* source, uint32_t position, uint32_t step, int count)
{
    int pairs = count / 2;
    // The high 16 bits of position pick the source column. With step 0x8000 (double width) and
    // count 5, two pairs take columns 0, 0, 1, 1 and the odd pixel below takes column 2.
    for (int i = 0; i < pairs; ++i) {
        uint8_t first = source[position >> 16];
        position += step;
        uint8_t second = source[position >> 16];
        position += step;
        target[2 * i] = first;
        target[2 * i + 1] = second;
    }
    if (count & 1)
        target[count - 1] = source[position >> 16];
}

Block* allocate_block(int width, int height, bool zeroed)
{
    // Multiplied as long long because new_block_from_target can pass sides up to 65536, whose
    // product does not fit a 32-bit int.
    long long pixel_count = static_cast<long long>(width) * height;
    if (pixel_count < 0)
        return nullptr;  // no allocation of a negative size can succeed
    size_t size = sizeof(Block) + static_cast<size_t>(pixel_count) + 1;
    void* memory = zeroed ? std::calloc(size, 1) : std::malloc(size);
    if (!memory)
        return nullptr;
    auto* block = static_cast<Block*>(memory);
    block->width = static_cast<int16_t>(width);
    block->height = static_cast<int16_t>(height);
    // malloc leaves its memory unset, so the spare byte after the pixels is cleared explicitly in
    // both cases.
    block->pixels()[pixel_count] = 0;
    return block;
}

// Both ends are inclusive, hence the + 1. x1 must not exceed x2, or the length turns into a huge
// size_t.
void fill_row(int y, int x1, int x2) { std::memset(target_row(y) + x1, g_colour, static_cast<size_t>(x2 - x1 + 1)); }

bool inside_clip(int x, int y)
{
    return x >= g_target.clip_left && x <= g_target.clip_right && y >= g_target.clip_top && y <= g_target.clip_bottom;
}

// Walks the longer axis one pixel at a time and steps the other whenever the summed error reaches
// the longer length. From (0,0) to (4,2) it visits (0,0), (1,0), (2,1), (3,1), (4,2), so both end
// points are included. Clipping is tested per pixel rather than by moving the end points, which
// keeps the slope of a partly hidden line unchanged.
void bresenham(int x1, int y1, int x2, int y2)
{
    int dx = x2 - x1, dy = y2 - y1;
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int adx = std::abs(dx), ady = std::abs(dy);
    int error = 0;
    int x = x1, y = y1;
    if (adx > ady) {
        for (int i = 0; i <= adx; ++i) {
            if (inside_clip(x, y))
                target_row(y)[x] = g_colour;
            error += ady;
            x += sx;
            if (error >= adx) {
                error -= adx;
                y += sy;
            }
        }
    } else {
        // Exact diagonals come here too: adx equals ady, so the error reaches the limit on each
        // step and x moves along with y.
        for (int i = 0; i <= ady; ++i) {
            if (inside_clip(x, y))
                target_row(y)[x] = g_colour;
            error += adx;
            if (error >= ady) {
                error -= ady;
                x += sx;
            }
            y += sy;
        }
    }
}

}  // namespace

Font* system_font() { return g_system_font; }

void init_graphics(uint8_t* buffer, int16_t width, int16_t height, VideoType type)
{
    // In full screen the caller's buffer is ignored and the one returned by the VKTSYSTEMFSSetVGA
    // call takes its place.
    if (type == VIDEO_FULLSCREEN)
        buffer = VKTSYSTEMFSSetVGA(width, height);
    g_screen = {buffer, width, height};
    g_target.pixels = buffer;
    g_target.width = width;
    g_target.height = height;
    g_video_type = type;

    // A repeated start-up releases the earlier font before loading it again, so Font pointers
    // obtained from system_font() before that must not be kept.
    if (g_system_font)
        free_font(g_system_font);
    g_system_font = load_font("SYSTEM.VFN");
    if (!g_system_font)
        fatal_exit_with(EXIT_FAILED, false, "Error Loading Fonts");
    // set_clip limits its corners by the target's width and height, so those must already be
    // stored.
    set_clip(0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1));
}

// Also registered above as the fatal-exit handler. It changes only the video type and the display
// mode; g_screen and g_target keep their pointers.
void restore_text_mode()
{
    g_video_type = VIDEO_TEXT;
    VKTSYSTEMFSExitVGA();
}

VideoType video_type() { return g_video_type; }

// A null block selects the screen.
void set_draw_target(Block* block)
{
    if (block) {
        g_target.pixels = block->pixels();
        g_target.width = block->width;
        g_target.height = block->height;
    } else {
        g_target.pixels = g_screen.pixels;
        g_target.width = g_screen.width;
        g_target.height = g_screen.height;
    }
    // The old clip belonged to a surface of another size, so it is replaced by the whole of the
    // new one.
    g_target.clip_left = 0;
    g_target.clip_top = 0;
    g_target.clip_right = static_cast<int16_t>(g_target.width - 1);
    g_target.clip_bottom = static_cast<int16_t>(g_target.height - 1);
}

void reset_draw_target() { set_draw_target(nullptr); }

const DrawTarget& draw_target() { return g_target; }

uint8_t* screen_pixels() { return g_screen.pixels; }

// Each edge is limited only on its outer side: on a 320-wide target, left -5 becomes 0 and right
// 400 becomes 319. Corners in the wrong order are kept and give an empty clip, in which
// inside_clip is false for every point.
void set_clip(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    g_target.clip_left = left < 0 ? int16_t{0} : left;
    g_target.clip_top = top < 0 ? int16_t{0} : top;
    g_target.clip_right = right >= g_target.width ? static_cast<int16_t>(g_target.width - 1) : right;
    g_target.clip_bottom = bottom >= g_target.height ? static_cast<int16_t>(g_target.height - 1) : bottom;
}

// Fills the whole surface, ignoring the clip rectangle and g_colour.
void clear_target(uint8_t colour)
{
    std::memset(g_target.pixels, colour, static_cast<size_t>(g_target.width) * static_cast<size_t>(g_target.height));
}

Block* new_block(int16_t width, int16_t height) { return allocate_block(width, height, true); }

// Copies the rectangle between two inclusive corners, given in either order, into a new block that
// the caller must free. The clip rectangle plays no part.
Block* new_block_from_target(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    int w = std::abs(x1 - x2) + 1;
    int h = std::abs(y1 - y2) + 1;
    int left = std::min(x1, x2);
    int top = std::min(y1, y2);
    // Zeroed so that columns beyond a narrower target hold 0 rather than stale memory.
    Block* block = allocate_block(w, h, w > g_target.width);
    if (!block)
        return nullptr;
    // Limits the copy to one target row. A 400-wide request on a 320-wide target copies 320 bytes
    // per row and leaves the other 80 at 0.
    int count = std::min<int>(w, g_target.width);
    for (int row = 0; row < h; ++row)
        std::memcpy(block->pixels() + static_cast<ptrdiff_t>(row) * w, target_row(top + row) + left,
                    static_cast<size_t>(count));
    return block;
}

// Matches the malloc or calloc in allocate_block, so blocks must not be released with delete. Null
// is accepted.
void free_block(Block* block) { std::free(block); }

int16_t block_width(const Block* block) { return block->width; }

int16_t block_height(const Block* block) { return block->height; }

void put_block(int16_t x, int16_t y, const Block* block, int mode)
{
    if (!block)
        return;
    const DrawTarget& t = g_target;
    int px = x, py = y;
    int cols = block->width;
    // With px 310, width 16 and clip_right 319, 10 columns remain. A block ending exactly on the
    // clip edge also enters here and keeps its full width.
    if (px + block->width > t.clip_right)
        cols = t.clip_right + 1 - px;
    int source_x = 0;
    // Hidden columns are skipped in the source as well: at px -5 with clip_left 0, copying starts
    // at source column 5 and cols drops by 5.
    if (px < t.clip_left) {
        int skipped = t.clip_left - px;
        source_x = skipped;
        cols -= skipped;
        px = t.clip_left;
    }
    if (cols <= 0)
        return;
    // Taken from the original py; once py has moved down to the clip top, this sum would reach too
    // far.
    int last_row = std::min(py + block->height - 1, static_cast<int>(t.clip_bottom));
    int source_y = 0;
    if (py < t.clip_top) {
        source_y = t.clip_top - py;
        py = t.clip_top;
    }
    const uint8_t* source = block->pixels();
    for (int row = 0; py + row <= last_row; ++row) {
        const uint8_t* from = source + static_cast<ptrdiff_t>(source_y + row) * block->width + source_x;
        copy_row(target_row(py + row) + px, from, cols, mode);
    }
}

// Stretches or shrinks the block to fill the inclusive rectangle by picking the nearest lower
// source pixel, without blending. Sizes come from the corner distances, and drawing runs right and
// down from x1, y1.
void put_block_scaled(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const Block* block, int mode)
{
    if (!block)
        return;
    const DrawTarget& t = g_target;
    int dw = std::abs(x2 - x1) + 1;
    int dh = std::abs(y2 - y1) + 1;
    // 16.16 steps through the source per target pixel and per target row.
    uint32_t xstep = static_cast<uint32_t>((static_cast<int64_t>(block->width) << 16) / dw);
    uint32_t ystep = static_cast<uint32_t>((static_cast<int64_t>(block->height) << 16) / dh);
    uint32_t xstep_frac = xstep & 0xFFFF;
    uint32_t ystep_int = ystep >> 16, ystep_frac = ystep & 0xFFFF;

    int px = x1, py = y1;
    int cols = dw, rows = dh;
    uint32_t column_fraction_start = 0, row_fraction = 0;
    int64_t source_x = 0, source_y = 0;
    // Starts sampling where the hidden part ends, so clipping does not shift the picture. For a
    // half step of 0x8000 and 9 hidden columns, the product 0x48000 gives source column 4 and
    // fraction 0x8000.
    if (x1 < t.clip_left) {
        int s = t.clip_left - x1;
        px = t.clip_left;
        cols -= s;
        column_fraction_start = static_cast<uint32_t>(s * static_cast<int64_t>(xstep_frac)) & 0xFFFF;
        source_x = (s * static_cast<int64_t>(xstep)) >> 16;
    }
    if (y1 < t.clip_top) {
        int s = t.clip_top - y1;
        py = t.clip_top;
        rows -= s;
        row_fraction = static_cast<uint32_t>(s * static_cast<int64_t>(ystep_frac)) & 0xFFFF;
        source_y = (s * static_cast<int64_t>(ystep)) >> 16;
    }
    if (x1 + dw - 1 > t.clip_right)
        cols -= x1 + dw - 1 - t.clip_right;
    if (y1 + dh - 1 > t.clip_bottom)
        rows -= y1 + dh - 1 - t.clip_bottom;
    if (t.clip_left >= x2 || t.clip_top >= y2 || cols <= 0)
        return;

    // The column position keeps the source column in its high 16 bits and the fraction in its low 16 bits,
    // so one addition of xstep is the integer step plus the carry out of the fraction.
    const uint32_t column_start = (static_cast<uint32_t>(source_x) << 16) | column_fraction_start;
    const uint8_t* pixels = block->pixels();
    const int64_t source_width = block->width;
    // -1 matches no source row, so the first row is sampled and never copied from the target row
    // above it.
    int64_t previous_source_y = -1;
    // Transparent rows are sampled into a scratch row first, then laid over the target.
    static thread_local std::vector<uint8_t> scratch;
    if (mode != BLOCK_OPAQUE)
        scratch.resize(static_cast<size_t>(cols));
    for (int row = 0; row < rows; ++row) {
        const uint8_t* source = pixels + source_y * source_width;
        uint8_t* target = target_row(py + row) + px;
        if (mode == BLOCK_OPAQUE) {
            if (source_y == previous_source_y)  // the same source row again: repeat the row just drawn
                std::memcpy(target, target - g_target.width, static_cast<size_t>(cols));
            else
                scale_row_opaque(target, source, column_start, xstep, cols);
        } else {
            // When enlarging, consecutive target rows often share a source row; scratch then still
            // holds its samples and only the overlay is repeated.
            if (source_y != previous_source_y)
                scale_row_opaque(scratch.data(), source, column_start, xstep, cols);
            copy_nonzero(target, scratch.data(), cols);
        }
        previous_source_y = source_y;
        // Advances the source row by the whole step plus the carry from the fraction. Doubling a
        // 2-row block gives a fraction step of 0x8000 and source rows 0, 0, 1, 1.
        row_fraction += ystep_frac;
        if (row_fraction > 0xFFFF) {
            row_fraction &= 0xFFFF;
            source_y += 1;
        }
        source_y += ystep_int;
    }
}

// Copies between two surfaces, where null stands for the screen on either side. The limits come
// from the clip of the current target, whichever destination is passed, and colour 0 is copied
// like the rest.
void copy_block_region(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const Block* source, int16_t dest_x,
                       int16_t dest_y, Block* destination)
{
    const uint8_t* from = source ? source->pixels() : g_screen.pixels;
    int source_stride = source ? source->width : g_screen.width;
    uint8_t* to = destination ? destination->pixels() : g_screen.pixels;
    int destination_stride = destination ? destination->width : g_screen.width;
    const DrawTarget& t = g_target;

    int w = std::abs(x1 - x2) + 1;
    int h = std::abs(y1 - y2) + 1;
    int sx = x1, sy = y1, dx = dest_x, dy = dest_y;
    int cols = w;
    if (dx + w > t.clip_right)
        cols = t.clip_right + 1 - dx;
    // The bottom is cut before the top while dy is still the original: dy -10 and height 300 in a
    // clip of 0 to 199 give 210, then 200.
    if (t.clip_bottom + 1 - dy < h)
        h = t.clip_bottom + 1 - dy;
    if (dy < t.clip_top) {
        int skipped = t.clip_top - dy;
        sy += skipped;
        h -= skipped;
        dy = t.clip_top;
    }
    if (dx < t.clip_left) {
        int skipped = t.clip_left - dx;
        sx += skipped;
        cols -= skipped;
        dx = t.clip_left;
    }
    if (h <= 0 || cols <= 0)
        return;
    // Source and destination can be the same surface, so a row may overlap itself, which memcpy
    // does not allow.
    for (int row = 0; row < h; ++row)
        std::memmove(to + static_cast<ptrdiff_t>(dy + row) * destination_stride + dx,
                     from + static_cast<ptrdiff_t>(sy + row) * source_stride + sx, static_cast<size_t>(cols));
}

// Stays in force for the primitives until the next call; block copies do not use it.
void set_color(uint8_t colour) { g_colour = colour; }

void put_pixel(int16_t x, int16_t y)
{
    std::lock_guard lock(g_draw_lock);
    if (inside_clip(x, y))
        target_row(y)[x] = g_colour;
}

void fill_bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    std::lock_guard lock(g_draw_lock);
    const DrawTarget& t = g_target;
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (right < t.clip_left || left > t.clip_right || bottom < t.clip_top || top > t.clip_bottom)
        return;
    left = std::max(left, static_cast<int>(t.clip_left));
    right = std::min(right, static_cast<int>(t.clip_right));
    top = std::max(top, static_cast<int>(t.clip_top));
    bottom = std::min(bottom, static_cast<int>(t.clip_bottom));
    // After the rejection test above, this can hold only when the clip itself has left beyond
    // right. An inverted vertical clip needs no test, as the loop then runs zero times.
    if (left > right)
        return;
    for (int y = top; y <= bottom; ++y)
        fill_row(y, left, right);
}

// Horizontal and vertical lines are clipped once and filled directly; the rest go through
// bresenham. The lock is not recursive, so this must not call the other public primitives while
// holding it.
void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    std::lock_guard lock(g_draw_lock);
    const DrawTarget& t = g_target;
    if (y1 == y2) {
        if (y1 < t.clip_top || y1 > t.clip_bottom)
            return;
        int left = std::max<int>(std::min(x1, x2), t.clip_left);
        int right = std::min<int>(std::max(x1, x2), t.clip_right);
        if (left <= right)
            fill_row(y1, left, right);
        return;
    }
    if (x1 == x2) {
        if (x1 < t.clip_left || x1 > t.clip_right)
            return;
        int top = std::max<int>(std::min(y1, y2), t.clip_top);
        int bottom = std::min<int>(std::max(y1, y2), t.clip_bottom);
        for (int y = top; y <= bottom; ++y)
            target_row(y)[x1] = g_colour;
        return;
    }
    bresenham(x1, y1, x2, y2);
}

// The ends may come in either order and are 32-bit, so values beyond the 16-bit range are clamped
// to the clip instead of wrapping: 100000 becomes 319 on a full 320-wide clip.
void draw_hline(int32_t x1, int32_t x2, int32_t y)
{
    std::lock_guard lock(g_draw_lock);
    int32_t left = std::max<int32_t>(std::min(x1, x2), g_target.clip_left);
    int32_t right = std::min<int32_t>(std::max(x1, x2), g_target.clip_right);
    if (left <= right)
        fill_row(y, left, right);
}
