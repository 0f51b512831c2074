#include "frontends/fullscreen/keyboard_thread.h"

#include "frontends/fullscreen/show_pause.h"
#include "platform/console_keys.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <chrono>

namespace {

// Real time, not the show's clock: the thread waits for a person.
constexpr auto KEY_POLL_PERIOD = std::chrono::milliseconds(32);

[[noreturn]] void quit_show()
{
    // Ends at once, without leaving graphics and without running the show's destructors under the
    // show thread's feet; the exit handlers restore the console.
    std::fflush(stdout);
    std::quick_exit(1);
}

void keyboard_loop()
{
    for (;;) {
        std::this_thread::sleep_for(KEY_POLL_PERIOD);
        if (key_waiting())
            handle_key(read_key());
    }
}

}  // namespace

void handle_key(int key)
{
    switch (std::toupper(key)) {
    case 'P':
        pause_show();
        break;
    case 'R':
        resume_show();
        break;
    case 'Q':
        quit_show();
    default:
        break;
    }
}

std::thread start_keyboard_thread() { return std::thread(keyboard_loop); }
