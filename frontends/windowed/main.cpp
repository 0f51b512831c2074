// dkestle: the show in a desktop window.
#include "frontends/common/closing_text.h"
#include "frontends/common/options.h"
#include "frontends/windowed/about_dialog.h"
#include "frontends/windowed/blit_thread.h"
#include "frontends/windowed/game_server.h"
#include "frontends/windowed/main_window.h"
#include "parts/show_seek.h"
#include "parts/show_sequence.h"
#include "platform/clock.h"
#include "platform/gentle/gentle_guard.h"
#include "platform/indexed_image.h"
#include "platform/presenter.h"
#include "platform/thread_priority.h"
#include "runtime/frame_lock.h"
#include "runtime/show.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "toolkit/text.h"

#include <SDL.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The toolkit's screen and the image the blit thread presents. It lives as long as the process: a demo
// thread still drawing when the window closes ends with the process, never after the buffer.
uint8_t g_screen[SCREEN_PIXELS];

// The blit thread runs at the default priority and the demo thread a little below it, so that
// presenting wins over drawing (an unprivileged process can only lower a thread's priority).
constexpr int DEMO_THREAD_PRIORITY_DROP = 2;
// The blit thread sees the quit flag within its lock-wait step; this only bounds a thread that is stuck.
constexpr auto BLIT_THREAD_END_LIMIT = std::chrono::milliseconds(500);

bool open_display()
{
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");  // the about dialog's closing must not quit
    if (SDL_Init(SDL_INIT_VIDEO) == 0)
        return true;
    std::fprintf(stderr, "dkestle: no display available (%s)\n", SDL_GetError());
    return false;
}

// The show's fatal messages end the process with exit() from the demo thread, while this thread is
// inside SDL and the display driver. Their exit-time destructors must not run under its feet: once they
// are loaded, an exit ends the process at once, with the status it was given.
void end_at_once(int status, void*)
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

// After the show: the closing line, kept until the window closes.
void show_closing_text()
{
    FrameLockGuard lock;
    draw_closing_text();
}

// A seek holds the picture on show with its note while it fast-forwards, and stages the picture at the
// moment when it arrives.
void present_seek(const SeekReport& report)
{
    Presenter& p = presenter();
    if (report.event == SeekEvent::arrived) {
        stage_picture(p, report.pixels, *report.palette);
        hold_presented_picture(p, false, {});
    } else {
        SeekNote note;
        if (report.note_mask != nullptr)
            note.mask.assign(report.note_mask, report.note_mask + SEEK_NOTE_WIDTH * SEEK_NOTE_HEIGHT);
        note.permille = static_cast<int>(report.fraction * 1000);
        hold_presented_picture(p, true, note);
    }
    SDL_Event event{};
    event.type = frame_ready_event();
    SDL_PushEvent(&event);
}

void demo_thread(uint64_t start_ms)
{
    lower_thread_priority(DEMO_THREAD_PRIORITY_DROP);
    claim_show_thread();  // the window's pause holds this thread at its next sleep or poll
    // The closing line stays until a seek (Home, Page Up) asks for the show again.
    for (;;) {
        play_show(start_ms);
        show_closing_text();
        start_ms = wait_for_seek();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ParsedCommandLine command_line = parse_command_line(SHOW_WINDOWED, argc, argv);
    if (command_line.exit_code) {
        print_command_line_text(command_line);
        return *command_line.exit_code;
    }
    const ProgramOptions& options = command_line.options;
    enter_data_folder(options, SHOW_WINDOWED);
    hand_options_to_show(options);

    create_frame_lock();
    init_graphics(g_screen, SCREEN_WIDTH, SCREEN_HEIGHT, VIDEO_WINDOWED);
    set_palette_hook(windowed_palette_hook);
    if (!open_display()) {
        std::fflush(stdout);
        std::quick_exit(1);
    }

    if (!options.no_dialog)
        set_gentle_presentation(show_about_dialog(options.gentle));

    GameServer game_server = load_game_server();
    MainWindow window = create_main_window({options.scale, options.aspect, options.scanlines});
    // Full screen at the start is the plug-in's full screen: without it the window stays a window.
    if (attach_game_server(game_server, window.window) && options.fullscreen)
        SDL_SetWindowFullscreen(window.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    show_main_window(window);

    on_exit(end_at_once, nullptr);

    set_text_color(15);
    std::string problem;
    if (!load_show_chapters(SHOW_WINDOWED, problem) && options.at_ms)
        std::fprintf(stderr, "dkestle: cannot seek: %s\n", problem.c_str());
    set_seek_reporter(present_seek);
    std::thread(demo_thread, options.at_ms.value_or(0)).detach();  // ends with the process when the window closes first
    BlitThread blit(g_screen);

    run_message_loop(window);
    blit.stop(BLIT_THREAD_END_LIMIT);
    std::fflush(stdout);
    // Ends at once, without static destructors and without taking SDL down: the demo thread may still
    // be drawing, loading or opening the audio device, and tearing the display and audio down takes
    // long on a busy desktop. The window, the display connection and the audio device end with the
    // process.
    std::quick_exit(0);
}
