#include "frontends/fullscreen/show_pause.h"

#include "platform/clock.h"
#include "platform/music.h"
#include "runtime/tick_clock.h"
#include "vktbase/vktbase.h"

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

}  // namespace

void pause_show()
{
    std::lock_guard lock(g_pause_lock);
    if (g_pause != Pause::none)
        return;
    if (clock_is_virtual() && hold_virtual_show_thread()) {
        g_pause = Pause::show_thread;
        return;
    }
    ticking_flag = 0;
    hold_show_thread();
    VKTSYSTEMUnLockVideo();
    AMPPAUSEMODULE();
    g_pause = Pause::real_time;
}

void resume_show()
{
    std::lock_guard lock(g_pause_lock);
    if (g_pause == Pause::real_time) {
        VKTSYSTEMFSWaitForVideo();
        release_show_thread();
        AMPRESUMEMODULE();
        ticking_flag = 1;
    } else if (g_pause == Pause::show_thread) {
        release_show_thread();
    }
    g_pause = Pause::none;
}

bool show_paused()
{
    std::lock_guard lock(g_pause_lock);
    return g_pause != Pause::none;
}
