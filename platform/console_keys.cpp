#include "platform/console_keys.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

struct Console {
    std::mutex lock;
    bool terminal_changed = false;
    termios saved_terminal{};
    bool input_ended = false;  // standard input gave end-of-file
    int pending = -1;          // a key taken from a source but not read yet
};

Console& console()
{
    static Console* state = new Console;  // never destroyed: read by the exit handlers
    return *state;
}

void restore_terminal()
{
    Console& c = console();
    if (c.terminal_changed)
        tcsetattr(STDIN_FILENO, TCSANOW, &c.saved_terminal);
}

void restore_terminal_and_die(int signal_number)
{
    restore_terminal();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void enter_single_key_mode(Console& c)
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &c.saved_terminal) != 0)
        return;
    termios single_key = c.saved_terminal;
    single_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    single_key.c_cc[VMIN] = 1;
    single_key.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &single_key) != 0)
        return;
    c.terminal_changed = true;
    std::atexit(restore_terminal);
    std::at_quick_exit(restore_terminal);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal_number, restore_terminal_and_die);
}

// The next byte of standard input when one is there within wait_ms; -1 otherwise.
int take_console_byte(Console& c, int wait_ms)
{
    if (c.input_ended)
        return -1;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, wait_ms) <= 0)
        return -1;
    unsigned char key = 0;
    ssize_t got = read(STDIN_FILENO, &key, 1);
    if (got <= 0) {
        c.input_ended = true;
        return -1;
    }
    return key;
}

// A terminal sends Page Up, Page Down and Home as escape sequences: ESC [ 5 ~, ESC [ 6 ~, and
// ESC [ H, ESC [ 1 ~, ESC [ 7 ~ or ESC O H. Another sequence is dropped; a lone escape is a key.
constexpr int ESCAPE = 27;
constexpr int SEQUENCE_WAIT_MS = 20;

int take_console_key(Console& c)
{
    const int key = take_console_byte(c, 0);
    if (key != ESCAPE)
        return key;
    const int second = take_console_byte(c, SEQUENCE_WAIT_MS);
    if (second != '[' && second != 'O')
        return second < 0 ? ESCAPE : -1;
    const int third = take_console_byte(c, SEQUENCE_WAIT_MS);
    if (third == 'H')
        return KEY_HOME;
    if (third < '0' || third > '9')
        return -1;
    int last = third;
    while ((last >= '0' && last <= '9') || last == ';')
        last = take_console_byte(c, SEQUENCE_WAIT_MS);
    if (last != '~')
        return -1;
    switch (third) {
    case '1':
    case '7': return KEY_HOME;
    case '5': return KEY_PAGE_UP;
    case '6': return KEY_PAGE_DOWN;
    default: return -1;
    }
}

int take_window_key()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return -1;
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) == 1)
        return 'Q';
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYDOWN) == 1) {
        SDL_Keycode key = event.key.keysym.sym;
        if (key > 0 && key < 128)
            return static_cast<int>(key);
        if (key == SDLK_PAGEUP)
            return KEY_PAGE_UP;
        if (key == SDLK_PAGEDOWN)
            return KEY_PAGE_DOWN;
        if (key == SDLK_HOME)
            return KEY_HOME;
    }
    return -1;
}

bool fill_pending(Console& c)
{
    if (c.pending < 0)
        c.pending = take_console_key(c);
    if (c.pending < 0)
        c.pending = take_window_key();
    return c.pending >= 0;
}

bool window_open() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

void open_console_keys()
{
    Console& c = console();
    std::lock_guard lock(c.lock);
    enter_single_key_mode(c);
    // The program restores the terminal itself on a signal; SDL must not turn signals into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Kept for the whole process, so that the queue outlives every full-screen window.
    SDL_InitSubSystem(SDL_INIT_EVENTS);
}

bool key_waiting()
{
    Console& c = console();
    std::lock_guard lock(c.lock);
    return fill_pending(c);
}

int read_key()
{
    Console& c = console();
    for (;;) {
        {
            std::lock_guard lock(c.lock);
            if (fill_pending(c)) {
                int key = c.pending;
                c.pending = -1;
                return key;
            }
            if (c.input_ended && !window_open())
                return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
