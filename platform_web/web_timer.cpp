// The millisecond timer device in the browser: always there. The tick clock never waits on it here (it
// follows the clock seam instead of running a thread), but a wait still keeps its schedule's meaning.
#include "platform/timer.h"

#include "platform/clock.h"

namespace {

struct PageTimer {
    bool open = false;
    bool missing = false;
    uint64_t opened_ms = 0;
};

PageTimer g_timer;

}  // namespace

int timer_device_open()
{
    if (g_timer.open || g_timer.missing)
        return -1;
    g_timer.open = true;
    g_timer.opened_ms = clock_now_ms();
    return 0;
}

void timer_device_close()
{
    g_timer.open = false;
}

bool timer_device_is_open()
{
    return g_timer.open;
}

int timer_device_set_resolution(uint32_t ms)
{
    return ms == 1 ? 0 : -1;
}

uint32_t timer_device_counter()
{
    return static_cast<uint32_t>(clock_now_ms() - g_timer.opened_ms);
}

void simulate_missing_timer_device(bool missing)
{
    g_timer.missing = missing;
}

bool timer_device_wait(TimerWait& wait, uint32_t ms)
{
    if (wait.interrupted)
        return false;
    clock_sleep_ms(ms);
    return !wait.interrupted;
}

void timer_device_interrupt(TimerWait& wait)
{
    wait.interrupted = true;
}
