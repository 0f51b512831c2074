#include "runtime/tick_clock.h"

#include "platform/clock.h"
#include "platform/timer.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

std::atomic<int32_t> ticking_flag{0};

namespace {

constexpr int STOP_CHECKS = 10;
constexpr auto STOP_CHECK_INTERVAL = std::chrono::milliseconds(32);

struct PeriodicTimer {
    uint16_t id = 0;
    float period = 0;  // milliseconds
    int32_t wait = 0;  // milliseconds: the period truncated, the length of one timer wait
    TimerCallback callback = nullptr;
    std::thread thread;
    std::atomic<uint8_t> run{1};

    float accumulator = 0;  // elapsed milliseconds not yet turned into calls
    TimerWait schedule;     // the tick thread's waits (real clock)
    bool ended = false;     // the tick thread has left its loop
    std::mutex ended_mutex;
    std::condition_variable ended_signal;
    int follower = 0;              // virtual clock: the follower that stands in for the thread
    uint64_t next_deadline_ms = 0; // virtual clock: when the current wait ends
};

struct TimerState {
    bool open = false;
    uint16_t next_id = 1;
    std::vector<std::shared_ptr<PeriodicTimer>> periodic_list;
};

// Never destroyed: a process may exit while a tick thread runs.
TimerState& timer = *new TimerState;
std::atomic<int> tick_posts{0};
std::atomic<int64_t> ticks_posted_in_all{0};

// One timer wait has passed: the accumulator rule that turns 15 ms waits into 15.6246 ms ticks.
void after_wait(PeriodicTimer& record)
{
    record.accumulator += static_cast<float>(record.wait);
    while (record.accumulator >= record.period) {
        record.callback();
        record.accumulator -= record.period;
    }
}

void run_tick_thread(const std::shared_ptr<PeriodicTimer>& record)
{
    for (;;) {
        timer_device_wait(record->schedule, static_cast<uint32_t>(record->wait));
        if (record->run.load() == 0)
            break;
        after_wait(*record);
    }
    {
        std::lock_guard lock(record->ended_mutex);
        record->ended = true;
    }
    record->ended_signal.notify_all();
}

// The tick thread runs above every other thread when the system lets an unprivileged process ask for it.
void raise_to_time_critical(std::thread& thread)
{
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &param);
}

bool start_tick_thread(const std::shared_ptr<PeriodicTimer>& record)
{
    try {
        record->thread = std::thread(run_tick_thread, record);
    } catch (const std::system_error&) {
        return false;
    }
    raise_to_time_critical(record->thread);
    return true;
}

// Under the virtual clock the waits are deadlines in virtual time, met as the show thread moves it.
void follow_with_virtual_waits(const std::shared_ptr<PeriodicTimer>& record)
{
    record->next_deadline_ms = clock_now_ms() + static_cast<uint64_t>(record->wait);
    record->follower = follow_virtual_clock([record](uint64_t now_ms) {
        while (record->run.load() != 0 && record->next_deadline_ms <= now_ms) {
            after_wait(*record);
            record->next_deadline_ms += static_cast<uint64_t>(record->wait);
        }
    });
}

bool wait_until_ended(PeriodicTimer& record)
{
    std::unique_lock lock(record.ended_mutex);
    if (record.ended)
        return true;
    for (int check = 0; check < STOP_CHECKS; ++check)
        if (record.ended_signal.wait_for(lock, STOP_CHECK_INTERVAL, [&] { return record.ended; }))
            return true;
    return false;
}

void stop_record(PeriodicTimer& record)
{
    record.run.store(0);
    if (record.follower != 0) {
        unfollow_virtual_clock(record.follower);
        record.follower = 0;
    }
    timer_device_interrupt(record.schedule);
    if (!record.thread.joinable())
        return;
    // A thread cannot be killed; one that does not end is left to end on its own. It holds its own
    // reference to the record, so nothing it touches is freed under it.
    if (wait_until_ended(record))
        record.thread.join();
    else
        record.thread.detach();
}

}  // namespace

int timer_open()
{
    if (timer.open || timer_device_open() != 0)
        return -1;
    if (timer_device_set_resolution(1) != 0) {
        timer_device_close();
        return -1;
    }
    timer.open = true;
    timer.next_id = 1;
    timer.periodic_list.clear();
    return 0;
}

int timer_start_periodic(uint32_t units, TimerCallback callback)
{
    if (!timer.open)
        return -1;
    auto record = std::make_shared<PeriodicTimer>();
    record->period = static_cast<float>(units * MS_PER_TIMER_UNIT);
    if (record->period < 1.0f)
        return -3;
    record->wait = static_cast<int32_t>(record->period);
    record->callback = callback;
    record->id = timer.next_id;
    if (clock_is_virtual())
        follow_with_virtual_waits(record);
    else if (!start_tick_thread(record))
        return -2;
    ++timer.next_id;
    timer.periodic_list.push_back(std::move(record));
    return 0;
}

int timer_stop_periodic(uint16_t id)
{
    if (!timer.open)
        return -1;
    auto& list = timer.periodic_list;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->id != id)
            continue;
        std::shared_ptr<PeriodicTimer> record = *it;
        list.erase(it);
        stop_record(*record);
        return 0;
    }
    return -2;
}

void timer_close()
{
    if (!timer.open)
        return;
    while (!timer.periodic_list.empty())
        timer_stop_periodic(timer.periodic_list.front()->id);
    timer_device_close();
    timer.open = false;
}

void create_tick_semaphore()
{
    tick_posts.store(0);
}

void reset_ticks()
{
    tick_posts.store(0);
}

int take_ticks()
{
    int ticks = tick_posts.exchange(0);
    if (ticks == 0)
        clock_idle_poll();
    return ticks;
}

void post_tick()
{
    tick_posts.fetch_add(1);
    ticks_posted_in_all.fetch_add(1);
}

void post_tick_while_ticking()
{
    if (ticking_flag.load() == 1)
        post_tick();
}

int64_t ticks_posted()
{
    return ticks_posted_in_all.load();
}

TickPhase virtual_tick_phase()
{
    for (const std::shared_ptr<PeriodicTimer>& record : timer.periodic_list)
        if (record->follower != 0)
            return {record->next_deadline_ms, record->accumulator};
    return {};
}

void set_virtual_tick_phase(const TickPhase& phase)
{
    for (const std::shared_ptr<PeriodicTimer>& record : timer.periodic_list) {
        if (record->follower == 0)
            continue;
        record->next_deadline_ms = phase.deadline_ms;
        record->accumulator = phase.accumulator;
    }
}

void move_tick_clock_to_real_time(std::chrono::steady_clock::time_point deadline_steady)
{
    for (const std::shared_ptr<PeriodicTimer>& record : timer.periodic_list) {
        if (record->follower == 0)
            continue;
        unfollow_virtual_clock(record->follower);
        record->follower = 0;
        // The thread's first wait ends at the previous deadline plus one wait.
        record->schedule.deadline = deadline_steady - std::chrono::milliseconds(record->wait);
        record->schedule.started = true;
        start_tick_thread(record);
    }
}
