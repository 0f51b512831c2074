/*
 * Sends ranges of palette entries to the output the video type calls for, reads them back from the
 * hardware, and fades them one unit per component at a time. The step functions change only the
 * array they are given, so a caller shows each step with set_palette_range; fade_in does its own
 * output. Callers must keep start and end within the palette.
 */
#include "toolkit/palette.h"

#include "platform/clock.h"
#include "toolkit/graphics.h"
#include "vktbase/vktbase.h"

#include <algorithm>

namespace {

PaletteHook g_palette_hook = nullptr;

constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint8_t MAX_COMPONENT = 63;

// Byte offsets of the components of entries start..end (empty when start > end).
int first_byte(int start) { return start * 3; }
// One past the last byte, as end is inclusive: entries 2..4 cover bytes 6 to 14, and end_byte(4)
// is 15.
int end_byte(int end) { return end * 3 + 3; }

}  // namespace

void set_palette_hook(PaletteHook hook) { g_palette_hook = hook; }

PaletteHook palette_hook() { return g_palette_hook; }

void set_palette_range(int start, int end, const Palette& palette)
{
    switch (video_type()) {
    case VIDEO_FULLSCREEN:
        VKTSYSTEMFSSetPalette(start, end, palette.data());
        break;
    case VIDEO_WINDOWED:
        if (g_palette_hook)
            g_palette_hook(start, end, palette);
        break;
    case VIDEO_TEXT:
        break;
    }
}

void read_palette_range(int start, int end, Palette& palette)
{
    if (video_type() != VIDEO_FULLSCREEN)
        return;
    // The VGA DAC takes the entry number once, then steps through red, green, blue and on to the
    // next entry by itself, so the bytes must be read in order.
    OUTP8(DAC_READ_INDEX, static_cast<uint16_t>(start));
    for (int i = first_byte(start); i < end_byte(end); ++i)
        palette[i] = static_cast<uint8_t>(INP8(DAC_DATA));
}

void set_rgb(int index, uint8_t red, uint8_t green, uint8_t blue, Palette& palette)
{
    palette[index * 3 + 0] = std::min(red, MAX_COMPONENT);
    palette[index * 3 + 1] = std::min(green, MAX_COMPONENT);
    palette[index * 3 + 2] = std::min(blue, MAX_COMPONENT);
}

void fade_step_down(int start, int end, Palette& palette)
{
    for (int i = first_byte(start); i < end_byte(end); ++i)
        if (palette[i] > 0)
            --palette[i];
}

void fade_step_up(int start, int end, const Palette& target, Palette& working)
{
    for (int i = first_byte(start); i < end_byte(end); ++i)
        if (working[i] < target[i])
            ++working[i];
}

void fade_step_toward(int start, int end, Palette& working, const Palette& target)
{
    for (int i = first_byte(start); i < end_byte(end); ++i) {
        if (working[i] > target[i])
            --working[i];
        if (working[i] < target[i])
            ++working[i];
    }
}

void fade_in(int start, int end, uint32_t delay_ms, Palette& palette)
{
    Palette working = palette;
    for (int i = first_byte(start); i < end_byte(end); ++i)
        working[i] = 0;
    set_palette_range(start, end, working);
    // One unit per step: 64 steps bring every 6-bit component from 0 to its full value.
    for (int step = 0; step < 64; ++step) {
        // What palette loses working gains, so a component of 20 is reached after 20 steps and
        // then holds.
        for (int i = first_byte(start); i < end_byte(end); ++i) {
            if (palette[i] > 0) {
                ++working[i];
                --palette[i];
            }
        }
        set_palette_range(start, end, working);
        clock_sleep_ms(delay_ms);
    }
    // The loop has counted the caller's palette down to 0; this gives it its colours back.
    for (int i = first_byte(start); i < end_byte(end); ++i)
        palette[i] = working[i];
}
