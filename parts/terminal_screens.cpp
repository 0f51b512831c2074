// The terminal screens: pictures of the terminal, typed messages and a blinking cursor.
#include "parts/terminal_screens.h"

#include "formats/gif.h"
#include "parts/cues.h"
#include "parts/planet_scan_state.h"
#include "platform/clock.h"
#include "runtime/frame_lock.h"
#include "runtime/frame_pacing.h"
#include "runtime/scenes.h"
#include "runtime/show.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "toolkit/text.h"

namespace {

constexpr uint32_t WINDOWED_FADE_PAUSE_MS = 5;
constexpr uint32_t WINDOWED_SONG_POLL_MS = 2;

// Zeroes the stored terminal palette along with the display. fade_terminal_in steps the stored
// copy upward, so it has to start from the black that is on show.
void show_black_terminal_palette()
{
    Palette& terminal = planet_scan().terminal;
    terminal.fill(0);
    set_palette_range(0, 255, terminal);
}

// Puts a terminal picture on the screen (its colours into the part palette) and frees it.
void put_terminal_picture(const char* name)
{
    // Loading comes before the tick reset, so the time it takes isn't charged to the fade or wait
    // that follows. The palette goes black before the pixels are drawn, which keeps the new
    // picture unseen until a caller brings its colours in.
    const BlockPtr picture(load_gif(name, planet_scan().palette));
    reset_ticks();
    stage_ticks = 0;
    show_black_terminal_palette();
    reset_draw_target();
    put_block(0, 0, picture.get(), BLOCK_OPAQUE);
}

// The picture appears: at once in the windowed program, fading in full screen.
void bring_in_picture()
{
    if (windowed())
        set_palette_range(0, 255, planet_scan().palette);
    else
        fade_terminal_in();
}

void clear_terminal_window()
{
    set_color(0);
    fill_bar(TERMINAL_LEFT, TERMINAL_TOP, TERMINAL_RIGHT, TERMINAL_BOTTOM);
}

// The message, then the cursor blinking under it for 150 ticks; then the window is cleared.
void type_message(const char* text)
{
    set_text_color(TERMINAL_TEXT_COLOUR);
    print_text(TERMINAL_TEXT_X, TERMINAL_TEXT_Y, planet_scan().terminal_font, "%s", text);
    set_text_cursor(TERMINAL_CURSOR_X, TERMINAL_CURSOR_Y);
    wait_ticks(TERMINAL_CURSOR_TICKS, [] { flash_text_cursor(TERMINAL_CURSOR_HOLD_MS); });
    reset_ticks();
    clear_terminal_window();
}

// Polls `song` and returns at once if the position has already been reached. Nothing else ends the
// loop, so `song` must get to `position` eventually.
void wait_for_song_position(int position, const std::function<int()>& song)
{
    const uint32_t pause = windowed() ? WINDOWED_SONG_POLL_MS : 1;
    while (song() < position)
        clock_sleep_ms(pause);
}

// The windowed program shows the part palette at once; full screen the palette on show fades out.
void end_screen()
{
    reset_ticks();
    stage_ticks = 0;
    if (windowed())
        set_palette_range(0, 255, planet_scan().palette);
    else
        fade_terminal_out();
}

}  // namespace

void fade_terminal_in()
{
    PlanetScanPart& p = planet_scan();
    int fade_count = 0;
    // One fade step runs per elapsed tick, so a slow frame catches up in a batch. The count may
    // pass the limit: at 62, a batch of 5 still runs five steps and ends at 67.
    while (fade_count < TERMINAL_FADE_TICKS) {
        const int n = take_ticks();
        fade_count += n;
        for (int i = 0; i < n; ++i)
            fade_step_up(0, 255, p.palette, p.terminal);
        set_palette_range(0, 255, p.terminal);
        if (windowed())
            clock_sleep_ms(WINDOWED_FADE_PAUSE_MS);
        else
            pause_between_polls();
    }
}

void fade_terminal_palette_out()
{
    Palette& terminal = planet_scan().terminal;
    int fade_count = 0;
    while (fade_count < TERMINAL_FADE_TICKS) {
        const int n = take_ticks();
        // The palette is sent to the display only when a tick has changed it; otherwise the loop
        // just pauses.
        if (n > 0) {
            fade_count += n;
            for (int i = 0; i < n; ++i)
                fade_step_down(0, 255, terminal);
            set_palette_range(0, 255, terminal);
        } else {
            pause_between_polls();
        }
    }
}

void fade_terminal_out()
{
    // Starts from the colours really on display, which may differ from the stored terminal
    // palette. show_terminal_intro skips this read because fade_terminal_in has just left the two
    // equal.
    read_palette_range(0, 255, planet_scan().terminal);
    fade_terminal_palette_out();
}

void show_terminal_intro()
{
    enter_scene("terminal");
    {
        // The lock covers the load and the drawing and is released before the fade and the
        // 200-tick wait.
        FrameLockGuard lock;
        put_terminal_picture("term2.gif");
    }
    bring_in_picture();
    wait_ticks(TERMINAL_INTRO_TICKS);
    if (!windowed())
        fade_terminal_palette_out();
}

void show_scanning()
{
    enter_scene("scanning");
    PlanetScanPart& p = planet_scan();
    reset_draw_target();
    clear_target(0);
    // Loaded once and kept. The later screens print with this font without loading it, so it must
    // be set before they run.
    if (p.terminal_font == nullptr)
        p.terminal_font = load_font(TERMINAL_FONT);
    put_terminal_picture("term1.gif");
    // Unlike the other pictures, this one fades in for the windowed program too, which is why the
    // fade loop has a windowed pause.
    fade_terminal_in();
    type_message("Scanning planet for life forms");
}

void show_scan_results()
{
    enter_scene("scan results");
    type_scan_results([] { return song_position(); });
    end_screen();
}

void type_scan_results(const std::function<int()>& song)
{
    reset_draw_target();
    clear_terminal_window();
    for (size_t line = 0; line < SCAN_RESULT_LINES.size(); ++line) {
        set_text_color(TERMINAL_TEXT_COLOUR);
        // The rows are 20 pixels apart, at y = 40, 60, 80 and 100, inside the window that ends at
        // 150.
        print_text(TERMINAL_TEXT_X, static_cast<int16_t>(TERMINAL_TEXT_Y + TERMINAL_LINE_HEIGHT * line),
                   planet_scan().terminal_font, "%s", SCAN_RESULT_LINES[line]);
        wait_for_song_position(SCAN_RESULT_LINES_AT[line], song);
    }
}

void show_capture_order()
{
    enter_scene("capture order");
    // Takes the scan results off first, before the screen is cleared and the picture drawn again.
    end_screen();
    reset_draw_target();
    clear_target(0);
    put_terminal_picture("term1.gif");
    bring_in_picture();
    type_message("Prepare to capture specimen");
    // The windowed program gets to black by clearing the pixels and leaves its palette up; full
    // screen the palette fades and the pixels stay.
    if (windowed()) {
        reset_ticks();
        stage_ticks = 0;
        clear_target(0);
    } else {
        fade_terminal_out();
    }
}
