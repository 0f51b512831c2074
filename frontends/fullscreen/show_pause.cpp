#include "frontends/fullscreen/show_pause.h"

#include "platform/clock.h"
#include "platform/music.h"
#include "runtime/tick_clock.h"
#include "vktbase/vktbase.h"

#include <mutex>

namespace {

std::mutex g_pause_lock;
bool g_paused = false;

}  // namespace

void pause_show()
{
    std::lock_guard lock(g_pause_lock);
    if (g_paused)
        return;
    ticking_flag = 0;
    hold_show_thread();
    VKTSYSTEMUnLockVideo();
    AMPPAUSEMODULE();
    g_paused = true;
}

void resume_show()
{
    std::lock_guard lock(g_pause_lock);
    if (!g_paused)
        return;
    VKTSYSTEMFSWaitForVideo();
    release_show_thread();
    AMPRESUMEMODULE();
    ticking_flag = 1;
    g_paused = false;
}

bool show_paused()
{
    std::lock_guard lock(g_pause_lock);
    return g_paused;
}
