// fskestle: the show full screen, started from a console.
#include "frontends/common/options.h"
#include "frontends/fullscreen/console_texts.h"
#include "frontends/fullscreen/keyboard_thread.h"
#include "platform/console_keys.h"
#include "runtime/show.h"
#include "runtime/sound.h"

#include <chrono>
#include <thread>

int main(int argc, char** argv)
{
    ParsedCommandLine command_line = parse_command_line(SHOW_FULLSCREEN, argc, argv);
    if (command_line.exit_code) {
        print_command_line_text(command_line);
        return *command_line.exit_code;
    }
    enter_data_folder(command_line.options, SHOW_FULLSCREEN);
    hand_options_to_show(command_line.options);

    set_show_program(SHOW_FULLSCREEN);
    open_console_keys();
    print_banner();
    start_fullscreen_timer();
    start_sound();

    print_instructions();
    read_key();  // any key; read and dropped

    std::thread keyboard = start_keyboard_thread();
    keyboard.detach();  // ends with the process (Q)

    run_show();
    // The finale of the show has no end of its own; should the show return, the screen stays as it is
    // until the user quits with Q.
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
