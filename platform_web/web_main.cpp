// The show in a web page: the windowed program's show on the page's canvas and audio worklet. The page
// (platform_web/page/) downloads the data into the program's file system, waits for the viewer's click
// and runs main with the page's options as arguments ("--part N", "--mute", "--at MM:SS.sss", "--gentle").
//
// The page seeks by starting a new instance of the program with --at and leaving the old one where it
// waits: the show plays the part that holds the moment unseen under virtual time (parts/show_seek.h),
// and the page keeps the last picture with a note until the instance reports its arrival.
#include "frontends/common/closing_text.h"
#include "frontends/common/options.h"
#include "parts/show_seek.h"
#include "parts/show_sequence.h"
#include "platform/clock.h"
#include "platform/gentle/gentle_guard.h"
#include "platform/indexed_image.h"
#include "platform_web/web_page.h"
#include "runtime/chapters.h"
#include "runtime/frame_lock.h"
#include "runtime/frame_pacing.h"
#include "runtime/scenes.h"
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
#include <string>

namespace {

// Where the page puts the downloaded data in the program's file system.
constexpr const char* PAGE_DATA_FOLDER = "/data";

uint8_t g_screen[SCREEN_PIXELS];
// The palette on show as the canvas's bytes (red, green, blue, alpha in memory order).
std::array<uint32_t, 256> g_colours{};
std::array<uint32_t, SCREEN_PIXELS> g_canvas{};
uint32_t g_frames = 0;

constexpr uint32_t OPAQUE = 0xFF000000u;

// The gentle presentation (--gentle): the guard over each picture the page takes, and when it took one.
GentleGuard g_guard;
double g_guarded_at = -1;

// The canvas holds red in its lowest byte, the guard in its third: the exchange goes both ways.
uint32_t swap_red_and_blue(uint32_t colour)
{
    return (colour & 0xFF00FF00u) | (colour >> 16 & 0xFFu) | (colour & 0xFFu) << 16;
}

void guard_canvas()
{
    const double now = emscripten_get_now();
    const double elapsed_ms = g_guarded_at < 0 ? 0 : now - g_guarded_at;
    g_guarded_at = now;
    for (uint32_t& colour : g_canvas)
        colour = swap_red_and_blue(colour);
    guard_picture(g_guard, g_canvas, elapsed_ms);
    for (uint32_t& colour : g_canvas)
        colour = swap_red_and_blue(colour);
}

uint32_t canvas_colour(const Palette& palette, int i)
{
    const uint32_t red = palette[i * 3] << 2, green = palette[i * 3 + 1] << 2, blue = palette[i * 3 + 2] << 2;
    return OPAQUE | blue << 16 | green << 8 | red;
}

void page_palette_hook(int start, int end, const Palette& palette)
{
    for (int i = std::max(start, 0); i <= std::min(end, 255); ++i)
        g_colours[i] = canvas_colour(palette, i);
}

// A seek's reports go to the page: the note while it fast-forwards, then the picture at the moment,
// which the page puts on the canvas before the show goes on.
void report_seek_to_page(const SeekReport& report)
{
    switch (report.event) {
    case SeekEvent::fast_forward_begins:
        page_seek_began(static_cast<double>(report.target_ms), report.note.c_str());
        break;
    case SeekEvent::progress:
        page_seek_progress(report.fraction);
        break;
    case SeekEvent::arrived:
        for (int i = 0; i < SCREEN_PIXELS; ++i)
            g_canvas[i] = canvas_colour(*report.palette, report.pixels[i]);
        if (gentle_presentation())
            guard_canvas();
        page_seek_arrived(static_cast<double>(report.target_ms), g_canvas.data());
        break;
    }
}

// The show can seek when the chapter list and the song positions are both in the data folder.
void prepare_seeking(bool asked)
{
    std::string problem;
    if (!load_show_chapters(SHOW_WINDOWED, problem) || !page_load_song_rows(problem)) {
        use_show_chapters({});
        if (asked)
            std::printf("cannot seek: %s\n", problem.c_str());
        return;
    }
    set_seek_reporter(report_seek_to_page);
}

}  // namespace

// ---- Called by the page ----

// The screen expanded through the palette on show, 320 x 200 RGBA, for the canvas.
extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t* kestle_canvas_frame()
{
    for (int i = 0; i < SCREEN_PIXELS; ++i)
        g_canvas[i] = g_colours[g_screen[i]];
    if (gentle_presentation())
        guard_canvas();
    return g_canvas.data();
}

// Frames the show has drawn so far, for the page's statistics.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t kestle_show_frames()
{
    return g_frames;
}

// The moment of the show on its time line (the time it was held left out), as the recorder counts it:
// from the start, or from the moment a seek went to; the moment gone to while a seek is under way.
extern "C" EMSCRIPTEN_KEEPALIVE double kestle_show_ms()
{
    return static_cast<double>(show_moment_ms());
}

// The chapter of the scene that runs (its place in the chapter list), -1 when none; for the page's keys.
extern "C" EMSCRIPTEN_KEEPALIVE int kestle_show_chapter()
{
    if (!show_chapters_loaded())
        return -1;
    const SceneMark scene = current_scene();
    return chapter_of_scene(show_chapters(), scene.part, std::max(scene.index_in_part, 0));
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
    // The show marks its frames with the frame lock, so that a seek's picture at the moment is the last
    // whole one, as the recorder takes it (the page itself has no other thread to keep out).
    create_frame_lock();
    init_graphics(g_screen, SCREEN_WIDTH, SCREEN_HEIGHT, VIDEO_WINDOWED);
    set_palette_hook(page_palette_hook);
    set_frame_observer([] { ++g_frames; });
    set_text_color(15);
    prepare_seeking(command_line.options.at_ms.has_value());
    play_show(command_line.options.at_ms.value_or(0));
    draw_closing_text();
    std::fflush(stdout);
    page_show_ended();
    return 0;
}
