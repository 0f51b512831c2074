#include "frontends/fullscreen/keyboard_thread.h"

#include "frontends/fullscreen/show_pause.h"
#include "parts/show_seek.h"
#include "platform/console_keys.h"
#include "platform/music.h"
#include "runtime/tick_clock.h"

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

// KESTLE_CLOCK_REPORT (any value) makes the thread print the show's clock after every key it has
// handled, so that a test can see pauses keep the ticks and the music in step.
bool clock_report_wanted()
{
    const char* wanted = std::getenv("KESTLE_CLOCK_REPORT");
    return wanted != nullptr && *wanted != '\0';
}

void report_clock()
{
    const MusicPosition position = heard_music_position();
    std::printf("clock: ticks %lld, song position %d\n", static_cast<long long>(ticks_posted()),
                position.order * 64 + position.row);
    std::fflush(stdout);
}

void keyboard_loop()
{
    const bool report = clock_report_wanted();
    for (;;) {
        std::this_thread::sleep_for(KEY_POLL_PERIOD);
        if (!key_waiting())
            continue;
        handle_key(read_key());
        if (report)
            report_clock();
    }
}

}  // namespace

void handle_key(int key)
{
    switch (key < 128 ? std::toupper(key) : key) {
    case 'P':
        pause_show();
        break;
    case 'R':
        resume_show();
        break;
    case 'Q':
        quit_show();
    case KEY_PAGE_DOWN:
        request_seek_by_chapter(1);
        break;
    case KEY_PAGE_UP:
        request_seek_by_chapter(-1);
        break;
    case KEY_HOME:
        request_seek(0);
        break;
    default:
        break;
    }
}

std::thread start_keyboard_thread() { return std::thread(keyboard_loop); }
