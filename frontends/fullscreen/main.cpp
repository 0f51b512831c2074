// fskestle: the show full screen, started from a console.
#include "frontends/fullscreen/console_texts.h"
#include "frontends/fullscreen/keyboard_thread.h"
#include "frontends/fullscreen/show_runs.h"
#include "platform/clock.h"
#include "platform/console_keys.h"
#include "runtime/show.h"
#include "runtime/sound.h"

#include <thread>

int main()
{
    set_show_program(SHOW_FULLSCREEN);
    claim_show_thread();  // the keyboard thread's P holds this thread
    open_console_keys();
    print_banner();
    start_fullscreen_timer();
    start_sound();

    print_instructions();
    read_key();  // any key; read and dropped

    std::thread keyboard = start_keyboard_thread();
    keyboard.detach();  // ends with the process (Q)

    // The show again and again, each run with its own tick clock and sound, until Q.
    for (;;) {
        run_show();
        end_show_run();
        restart_sound_for_next_run();
    }
}
