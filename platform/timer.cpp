/*
 * Combines a timer device that can be open only once at a time, held in atomics, with a periodic
 * wait that keeps its deadline in the caller's TimerWait.
 */
#include "platform/timer.h"

#include "platform/clock.h"

#include <atomic>

namespace {

std::atomic<bool> device_open{false};
std::atomic<bool> device_missing{false};
std::atomic<uint64_t> opened_at_ms{0};

}  // namespace

int timer_device_open()
{
    if (device_missing.load())
        return -1;
    bool expected = false;
    if (!device_open.compare_exchange_strong(expected, true))
        return -1;
    opened_at_ms.store(clock_now_ms());
    return 0;
}

void timer_device_close()
{
    device_open.store(false);
}

bool timer_device_is_open()
{
    return device_open.load();
}

int timer_device_set_resolution(uint32_t ms)
{
    return device_open.load() && ms == 1 ? 0 : -1;
}

uint32_t timer_device_counter()
{
    // The cast makes the counter wrap to 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(clock_now_ms() - opened_at_ms.load());
}

void simulate_missing_timer_device(bool missing)
{
    device_missing.store(missing);
}

bool timer_device_wait(TimerWait& wait, uint32_t ms)
{
    using namespace std::chrono;
    auto now = steady_clock::now();
    auto length = milliseconds(ms);
    std::unique_lock lock(wait.mutex);
    // With ms 10, a call 4 ms after the last deadline waits 6 ms, which keeps the average pace;
    // one 15 ms late starts afresh and waits the full 10.
    if (!wait.started || now - wait.deadline > length)
        wait.deadline = now;
    wait.started = true;
    wait.deadline += length;
    wait.wake.wait_until(lock, wait.deadline, [&] { return wait.interrupted; });
    // Nothing here clears interrupted, so later waits on the same object return false at once.
    return !wait.interrupted;
}

void timer_device_interrupt(TimerWait& wait)
{
    {
        std::lock_guard lock(wait.mutex);
        wait.interrupted = true;
    }
    wait.wake.notify_all();
}
