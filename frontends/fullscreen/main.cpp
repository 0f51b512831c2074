// fskestle: the show full screen, started from a console.
#include "frontends/common/options.h"
#include "frontends/fullscreen/console_texts.h"
#include "frontends/fullscreen/keyboard_thread.h"
#include "frontends/fullscreen/show_runs.h"
#include "parts/show_seek.h"
#include "parts/show_sequence.h"
#include "platform/clock.h"
#include "platform/console_keys.h"
#include "platform/music.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "vktbase/vktbase.h"

#include <chrono>
#include <cstdio>
#include <string>

#include <thread>

namespace {

// A seek holds the picture on show with its note while it fast-forwards.
void present_seek(const SeekReport& report)
{
    if (report.event == SeekEvent::arrived)
        VKTBASEHoldPicture(0, nullptr, 0);
    else
        VKTBASEHoldPicture(1, report.note_mask, static_cast<int>(report.fraction * 1000));
}

}  // namespace

int main(int argc, char** argv)
{
    ParsedCommandLine command_line = parse_command_line(SHOW_FULLSCREEN, argc, argv);
    if (command_line.exit_code) {
        print_command_line_text(command_line);
        return *command_line.exit_code;
    }
    enter_data_folder(command_line.options, SHOW_FULLSCREEN);
    hand_options_to_show(command_line.options);
    VKTBASEReduceFlashing(command_line.options.gentle ? 1 : 0);  // the library presents, with its own guard

    set_show_program(SHOW_FULLSCREEN);
    claim_show_thread();  // the keyboard thread's P holds this thread
    open_console_keys();
    std::string problem;
    if (!load_show_chapters(SHOW_FULLSCREEN, problem) && command_line.options.at_ms)
        std::fprintf(stderr, "fskestle: cannot seek: %s\n", problem.c_str());
    set_seek_reporter(present_seek);
    // The scan-out's way to the screen, which the song position the show reads looks ahead by.
    VKTBASESetPictureDelayReport([](int64_t taken_ns, int64_t shown_ns) {
        using std::chrono::nanoseconds, std::chrono::steady_clock;
        note_screen_presented(steady_clock::time_point(nanoseconds(taken_ns)), steady_clock::time_point(nanoseconds(shown_ns)));
    });
    print_banner();
    start_fullscreen_timer();
    start_sound();

    print_instructions();
    read_key();  // any key; read and dropped

    std::thread keyboard = start_keyboard_thread();
    keyboard.detach();  // ends with the process (Q)

    // The show again and again, each run with its own tick clock and sound, until Q; the first from the
    // moment asked for.
    uint64_t start_ms = command_line.options.at_ms.value_or(0);
    for (;;) {
        play_show(start_ms);
        start_ms = 0;
        end_show_run();
        restart_sound_for_next_run();
    }
}
