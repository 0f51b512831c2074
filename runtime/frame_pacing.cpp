/*
 * Sleeps each frame to a boundary of a 70-per-second grid counted from clock zero, and waits for
 * ticks by polling.
 */
#include "runtime/frame_pacing.h"

#include "platform/clock.h"
#include "runtime/show.h"
#include "runtime/tick_clock.h"

#include <algorithm>

namespace {

std::function<void()> g_frame_observer;

}  // namespace

uint64_t next_frame_slot_ms(uint64_t now_ms, uint32_t pause_ms)
{
    // The pause counts as at least 1, so a call on a boundary moves to the next one. At 100 with
    // pause 5, earliest is 105, k is 8 and the slot begins at 115.
    uint64_t earliest = now_ms + std::max<uint32_t>(pause_ms, 1);
    // Slot k begins at ceil(k * 1000 / 70) ms; take the first k whose beginning is not before earliest.
    uint64_t k = (earliest - 1) * SHOW_FRAME_RATE / 1000 + 1;
    return (k * 1000 + SHOW_FRAME_RATE - 1) / SHOW_FRAME_RATE;
}

void pace_frame()
{
    if (g_frame_observer)
        g_frame_observer();
    uint32_t pause = windowed() ? WINDOWED_FRAME_PAUSE_MS : 0;
    // Read after the observer has run, so its time shortens the sleep.
    uint64_t now = clock_now_ms();
    clock_sleep_ms(static_cast<uint32_t>(next_frame_slot_ms(now, pause) - now));
}

void pause_between_polls()
{
    clock_sleep_ms(1);
}

void wait_ticks(int ticks, const std::function<void()>& poll)
{
    reset_ticks();
    int posted = 0;
    while (posted < ticks) {
        if (poll)
            poll();
        pause_between_polls();
        posted += take_ticks();
    }
}

void set_frame_observer(std::function<void()> observer)
{
    g_frame_observer = std::move(observer);
}
