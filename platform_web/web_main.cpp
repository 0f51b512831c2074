// The show in a web page: the windowed program's show on the page's canvas and audio worklet. The page
// (platform_web/page/) downloads the data into the program's file system, waits for the viewer's click
// and runs main with the page's options as arguments ("--part N", "--mute").
#include "frontends/common/closing_text.h"
#include "frontends/common/options.h"
#include "parts/show_sequence.h"
#include "platform/indexed_image.h"
#include "platform/clock.h"
#include "platform_web/web_page.h"
#include "runtime/frame_pacing.h"
#include "runtime/show.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "toolkit/text.h"

#include <emscripten.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace {

// Where the page puts the downloaded data in the program's file system.
constexpr const char* PAGE_DATA_FOLDER = "/data";

uint8_t g_screen[SCREEN_PIXELS];
// The palette on show as the canvas's bytes (red, green, blue, alpha in memory order).
std::array<uint32_t, 256> g_colours{};
std::array<uint32_t, SCREEN_PIXELS> g_canvas{};
uint32_t g_frames = 0;
uint64_t g_show_start_ms = 0;

constexpr uint32_t OPAQUE = 0xFF000000u;

void page_palette_hook(int start, int end, const Palette& palette)
{
    for (int i = std::max(start, 0); i <= std::min(end, 255); ++i) {
        const uint32_t red = palette[i * 3] << 2, green = palette[i * 3 + 1] << 2, blue = palette[i * 3 + 2] << 2;
        g_colours[i] = OPAQUE | blue << 16 | green << 8 | red;
    }
}

}  // namespace

// ---- Called by the page ----

// The screen expanded through the palette on show, 320 x 200 RGBA, for the canvas.
extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t* kestle_canvas_frame()
{
    for (int i = 0; i < SCREEN_PIXELS; ++i)
        g_canvas[i] = g_colours[g_screen[i]];
    return g_canvas.data();
}

// Frames the show has drawn so far, for the page's statistics.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t kestle_show_frames()
{
    return g_frames;
}

// The show's own time since it started (the time it was held left out), as the recorder counts it.
extern "C" EMSCRIPTEN_KEEPALIVE double kestle_show_ms()
{
    return static_cast<double>(clock_now_ms() - g_show_start_ms);
}

extern "C" EMSCRIPTEN_KEEPALIVE double kestle_show_busy_ms()
{
    return show_busy_ms();
}

extern "C" EMSCRIPTEN_KEEPALIVE void kestle_hold_show(int held)
{
    if (held)
        hold_show_thread();
    else
        release_show_thread();
}

int main(int argc, char** argv)
{
    ParsedCommandLine command_line = parse_command_line(SHOW_WINDOWED, argc, argv);
    if (command_line.exit_code) {
        page_message("Kestle/2", command_line.text.c_str());
        return *command_line.exit_code;
    }
    hand_options_to_show(command_line.options);
    if (chdir(PAGE_DATA_FOLDER) != 0) {
        page_message("Kestle/2", "The show's data is missing.");
        return 1;
    }
    set_show_program(SHOW_WINDOWED);
    g_show_start_ms = clock_now_ms();
    init_graphics(g_screen, SCREEN_WIDTH, SCREEN_HEIGHT, VIDEO_WINDOWED);
    set_palette_hook(page_palette_hook);
    set_frame_observer([] { ++g_frames; });
    set_text_color(15);
    run_show();
    draw_closing_text();
    std::fflush(stdout);
    page_show_ended();
    return 0;
}
