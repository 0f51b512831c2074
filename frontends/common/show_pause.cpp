#include "frontends/common/show_pause.h"

#include "platform/clock.h"
#include "platform/music.h"
#include "runtime/tick_clock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

// How long P waits for a fast-forwarding show thread to stop before it decides which pause it made.
constexpr auto SHOW_THREAD_STOP_LIMIT = std::chrono::seconds(2);

enum class Pause {
    none,
    real_time,    // ticks, show thread, display and music
    show_thread,  // under the virtual clock: the show thread alone
};

std::mutex g_pause_lock;
Pause g_pause = Pause::none;

// Holds a fast-forwarding show thread and waits until it has stopped. False when the seek arrived on the
// way and handed the show over to real time: that needs the whole pause.
bool hold_virtual_show_thread()
{
    hold_show_thread();
    const auto deadline = std::chrono::steady_clock::now() + SHOW_THREAD_STOP_LIMIT;
    while (!show_thread_waiting() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return clock_is_virtual();
}

// Under the virtual clock (a seek fast-forwarding) time moves only when the show thread does, and the
// ticks and the music follow it there: the pause only holds the show thread, and the display stays.
void pause_locked(const PauseDisplay& display)
{
    if (g_pause != Pause::none)
        return;
    if (clock_is_virtual() && hold_virtual_show_thread()) {
        g_pause = Pause::show_thread;
        return;
    }
    ticking_flag = 0;
    hold_show_thread();
    if (display.release)
        display.release();
    AMPPAUSEMODULE();
    g_pause = Pause::real_time;
}

// Undoes what the pause did.
void resume_locked(const PauseDisplay& display)
{
    if (g_pause == Pause::real_time) {
        if (display.take_back)
            display.take_back();
        release_show_thread();
        AMPRESUMEMODULE();
        ticking_flag = 1;
    } else if (g_pause == Pause::show_thread) {
        release_show_thread();
    }
    g_pause = Pause::none;
}

}  // namespace

void pause_show(const PauseDisplay& display)
{
    std::lock_guard lock(g_pause_lock);
    pause_locked(display);
}

void resume_show(const PauseDisplay& display)
{
    std::lock_guard lock(g_pause_lock);
    resume_locked(display);
}

bool toggle_show_pause(const PauseDisplay& display)
{
    std::lock_guard lock(g_pause_lock);
    if (g_pause != Pause::none)
        resume_locked(display);
    else
        pause_locked(display);
    return g_pause != Pause::none;
}

bool show_paused()
{
    std::lock_guard lock(g_pause_lock);
    return g_pause != Pause::none;
}
