#include "frontends/common/show_pause.h"

#include "platform/clock.h"
#include "platform/music.h"
#include "runtime/tick_clock.h"

#include <mutex>

namespace {

std::mutex g_pause_lock;
bool g_paused = false;

void pause_locked(const PauseDisplay& display)
{
    if (g_paused)
        return;
    ticking_flag = 0;
    hold_show_thread();
    if (display.release)
        display.release();
    AMPPAUSEMODULE();
    g_paused = true;
}

void resume_locked(const PauseDisplay& display)
{
    if (!g_paused)
        return;
    if (display.take_back)
        display.take_back();
    release_show_thread();
    AMPRESUMEMODULE();
    ticking_flag = 1;
    g_paused = false;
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
    if (g_paused)
        resume_locked(display);
    else
        pause_locked(display);
    return g_paused;
}

bool show_paused()
{
    std::lock_guard lock(g_pause_lock);
    return g_paused;
}
