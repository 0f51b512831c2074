/*
 * Answers time queries from one of two sources chosen by an atomic flag: the monotonic clock plus
 * an offset, or a counter that moves only when the show thread sleeps or polls. A sleep or poll
 * runs the interruption check, waits out a hold, then lets time pass, and checks again before it
 * returns. In virtual time, letting it pass means adding to the counter and calling the followers
 * in turn. The clock's own thread id decides who moves virtual time, the hold's id who can be held
 * or interrupted; use_virtual_clock sets both, claim_show_thread only the second.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct VirtualClock {
    std::atomic<bool> on{false};
    std::atomic<uint64_t> now_ms{0};
    std::thread::id show_thread;
    bool advancing = false;  // set while followers run, so that a follower's own sleep cannot recurse
    uint32_t idle_polls_since_sleep = 0;
    BusyPollRun longest_busy_poll_run;

    // Guards the list and the next id, but is not held while followers run.
    std::mutex followers_mutex;
    std::vector<std::pair<int, std::shared_ptr<ClockFollower>>> followers;
    int next_follower_id = 1;
};

// Real time goes on from where virtual time stood at a hand-over: milliseconds added to the monotonic
// clock's.
std::atomic<int64_t> real_clock_offset_ms{0};
std::atomic<InterruptionCheck> interruption_check{nullptr};

// The pause of the show thread.
struct ShowHold {
    std::mutex mutex;
    std::condition_variable changed;  // held or released
    // Atomic because each sleep and poll compares it before taking the mutex.
    std::atomic<std::thread::id> show_thread{};
    bool held = false;
    bool waiting = false;
};

ShowHold& show_hold()
{
    static ShowHold& hold = *new ShowHold;  // never destroyed: the keyboard thread uses it until exit
    return hold;
}

// Called by the show thread at each sleep and poll: waits there while it is held.
void wait_while_held()
{
    ShowHold& hold = show_hold();
    if (std::this_thread::get_id() != hold.show_thread.load())
        return;
    std::unique_lock lock(hold.mutex);
    if (!hold.held)
        return;
    hold.waiting = true;
    hold.changed.wait(lock, [&] { return !hold.held; });
    hold.waiting = false;
}

// The show thread's sleep on the real clock: a hold that comes meanwhile stops it at once, and the
// rest of the sleep follows the release.
void sleep_unless_held(uint32_t ms)
{
    using steady = std::chrono::steady_clock;
    ShowHold& hold = show_hold();
    std::unique_lock lock(hold.mutex);
    // What is still to sleep, not a fixed end: a 100 ms sleep held after 30 ms keeps 70 ms, and
    // sleeps them after the release however long the hold lasted.
    steady::duration left = std::chrono::milliseconds(ms);
    while (left > steady::duration::zero()) {
        steady::time_point deadline = steady::now() + left;
        if (hold.changed.wait_until(lock, deadline, [&] { return hold.held; })) {
            left = deadline - steady::now();
            hold.waiting = true;
            hold.changed.wait(lock, [&] { return !hold.held; });
            hold.waiting = false;
        } else {
            left = steady::duration::zero();
        }
    }
}

VirtualClock& virtual_clock()
{
    static VirtualClock& clock = *new VirtualClock;  // never destroyed: other threads read it until exit
    return clock;
}

bool on_virtual_show_thread()
{
    VirtualClock& clock = virtual_clock();
    return clock.on.load() && std::this_thread::get_id() == clock.show_thread;
}

void advance_virtual_time(uint32_t ms)
{
    VirtualClock& clock = virtual_clock();
    if (clock.advancing)
        return;
    // fetch_add returns the old value, so ms is added again to get the new time. A sleep of 50 ms
    // calls each follower once, with the end time.
    uint64_t now = clock.now_ms.fetch_add(ms) + ms;
    // The calls go through a copy, so a follower may add or remove followers without deadlock. One
    // added now is first called at the next advance; one removed now may still be called in this
    // round, kept alive by its shared pointer.
    std::vector<std::pair<int, std::shared_ptr<ClockFollower>>> followers;
    {
        std::lock_guard lock(clock.followers_mutex);
        followers = clock.followers;
    }
    clock.advancing = true;
    for (auto& [id, follow] : followers)
        (*follow)(now);
    clock.advancing = false;
}

int64_t steady_ms(std::chrono::steady_clock::time_point at)
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(at.time_since_epoch()).count();
}

// The show thread's interruption point.
void check_for_interruption()
{
    const InterruptionCheck check = interruption_check.load();
    if (check == nullptr || virtual_clock().advancing || std::this_thread::get_id() != show_hold().show_thread.load())
        return;
    check();
}

}  // namespace

uint64_t clock_now_ms()
{
    if (virtual_clock().on.load())
        return virtual_clock().now_ms.load();
    return static_cast<uint64_t>(steady_ms(std::chrono::steady_clock::now()) + real_clock_offset_ms.load());
}

void clock_sleep_ms(uint32_t ms)
{
    check_for_interruption();
    wait_while_held();
    if (on_virtual_show_thread()) {
        if (ms > 0)  // a sleep of nothing is no pause between polls
            virtual_clock().idle_polls_since_sleep = 0;
        advance_virtual_time(ms);
    } else if (std::this_thread::get_id() == show_hold().show_thread.load()) {
        sleep_unless_held(ms);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    // Catches a hold that came while time was passing, before the caller goes on.
    wait_while_held();
    check_for_interruption();
}

void clock_idle_poll()
{
    check_for_interruption();
    wait_while_held();
    if (on_virtual_show_thread()) {
        VirtualClock& clock = virtual_clock();
        // The time is taken before this poll's own millisecond: three polls after a sleep that
        // ended at 100 leave 3 polls at 102. An equally long later run does not replace the first.
        if (!clock.advancing && ++clock.idle_polls_since_sleep > clock.longest_busy_poll_run.polls)
            clock.longest_busy_poll_run = {clock.idle_polls_since_sleep, clock.now_ms.load()};
        advance_virtual_time(1);
    }
    check_for_interruption();
}

BusyPollRun longest_busy_poll_run()
{
    return virtual_clock().longest_busy_poll_run;
}

void use_virtual_clock()
{
    VirtualClock& clock = virtual_clock();
    clock.show_thread = std::this_thread::get_id();
    show_hold().show_thread = clock.show_thread;
    clock.now_ms.store(0);
    clock.idle_polls_since_sleep = 0;
    clock.longest_busy_poll_run = {};
    // Set last, so a thread that sees the flag also sees the thread id and the zeroed time.
    clock.on.store(true);
}

void use_real_clock()
{
    virtual_clock().on.store(false);
}

bool clock_is_virtual()
{
    return virtual_clock().on.load();
}

int follow_virtual_clock(ClockFollower follower)
{
    VirtualClock& clock = virtual_clock();
    std::lock_guard lock(clock.followers_mutex);
    // Ids are not reused, so unfollowing an id twice removes nothing else.
    int id = clock.next_follower_id++;
    clock.followers.emplace_back(id, std::make_shared<ClockFollower>(std::move(follower)));
    return id;
}

void unfollow_virtual_clock(int id)
{
    VirtualClock& clock = virtual_clock();
    std::lock_guard lock(clock.followers_mutex);
    std::erase_if(clock.followers, [id](const auto& entry) { return entry.first == id; });
}

void claim_show_thread()
{
    show_hold().show_thread = std::this_thread::get_id();
}

void hold_show_thread()
{
    ShowHold& hold = show_hold();
    {
        std::lock_guard lock(hold.mutex);
        // A flag, not a count: one release ends the hold however often it was asked for. Changing
        // it under the mutex keeps a thread about to wait from missing the wake-up.
        hold.held = true;
    }
    hold.changed.notify_all();  // a sleep under way stops
}

void release_show_thread()
{
    ShowHold& hold = show_hold();
    {
        std::lock_guard lock(hold.mutex);
        hold.held = false;
    }
    hold.changed.notify_all();
}

bool show_thread_waiting()
{
    ShowHold& hold = show_hold();
    std::lock_guard lock(hold.mutex);
    return hold.waiting;
}

void jump_virtual_clock(uint64_t ms)
{
    virtual_clock().now_ms.store(ms);
}

std::chrono::steady_clock::time_point hand_over_to_real_clock()
{
    VirtualClock& clock = virtual_clock();
    const auto now = std::chrono::steady_clock::now();
    // With virtual time at 90000 and the monotonic clock at 5000 the offset is 85000, so 250 ms
    // later the time reads 90250. It is stored before the flag drops, or another thread could read
    // real time with the old offset.
    real_clock_offset_ms.store(static_cast<int64_t>(clock.now_ms.load()) - steady_ms(now));
    clock.on.store(false);
    return now;
}

void set_interruption_check(InterruptionCheck check)
{
    interruption_check.store(check);
}
