// The clock seam in the browser. The page has one thread, so whatever follows time (the tick clock's
// waits, by the same accumulator rule as its native thread) follows it on the show thread, as under the
// virtual clock; the time itself is the page's performance.now(), less the time the show was held (but
// not what the audio clock moved meanwhile: the ticks stay on the music).
//
// The show thread's sleeps yield to the browser (ASYNCIFY unwinds and rewinds the show's stack), and so
// does a run of idle polls every few milliseconds: a busy wait for a song position could otherwise
// never see the position change, since the audio worklet's reports arrive between the page's tasks.
//
// A seek plays the show under virtual time up to its moment, as the native clock's virtual mode does:
// sleeps and idle polls move the time at once and the followers (the tick clock, the music's song
// positions) follow it; the show thread still gives the browser a turn every few milliseconds of page
// time, so that the page paints its progress and hears the viewer. At the moment the clock goes on in
// page time from the virtual time reached, and the followers with it: the tick clock never leaves them.
#include "platform/clock.h"

#include "platform_web/web_page.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A run of idle polls hands the browser a turn after this long.
constexpr double POLL_YIELD_MS = 2.0;
// Under virtual time the show thread hands the browser a turn after this long of page time.
constexpr double VIRTUAL_YIELD_MS = 25.0;

struct PageClock {
    double held_ms = 0;        // page time spent held, left out of the show's time
    double waiting_from_ms = 0;  // page time at which the show thread began to wait, held
    double last_yield_ms = 0;  // page time of the show thread's last turn given to the browser
    double busy_ms = 0;        // page time the show thread has worked, between its turns
    bool held = false;
    bool waiting = false;
    bool telling = false;      // set while followers run, so that a follower's own sleep cannot recurse
    std::vector<std::pair<int, ClockFollower>> followers;
    int next_follower_id = 1;

    bool virtual_time = false;  // a seek's fast-forward
    uint64_t virtual_ms = 0;
    double offset_ms = 0;       // page time to show time after a hand-over from virtual time
    InterruptionCheck interruption_check = nullptr;
};

PageClock& page_clock()
{
    static PageClock& clock = *new PageClock{.last_yield_ms = page_now_ms()};
    return clock;
}

void tell_followers()
{
    PageClock& clock = page_clock();
    if (clock.telling)
        return;
    clock.telling = true;
    const uint64_t now = clock_now_ms();
    // A follower may unfollow (the tick clock stopping); walk a copy.
    std::vector<std::pair<int, ClockFollower>> followers = clock.followers;
    for (auto& [id, follow] : followers)
        follow(now);
    clock.telling = false;
}

// The part of a hold to leave out of the show's time: the page time it lasted less what the audio clock
// moved meanwhile. The page stops the audio only once the show waits and lets the show go only once
// the audio runs again (and its clock reads the output's time again), so the music plays a little of
// each hold; the ticks count that part too and stay in step with the song position heard.
double held_time_left_out(double page_ms, double audio_ms)
{
    return std::clamp(page_ms - std::max(audio_ms, 0.0), 0.0, page_ms);
}

// While held the show thread waits for the page's release; the held time is left out of its clock, so
// that no ticks pile up over a pause and the show goes on from the same frame and tick count.
void wait_while_held()
{
    PageClock& clock = page_clock();
    if (!clock.held)
        return;
    const double from = page_now_ms();
    const double audio_from = page_audio_ms();
    clock.waiting_from_ms = from;
    clock.waiting = true;
    while (clock.held)
        page_wait_for_release();
    clock.waiting = false;
    const double audio_to = page_audio_ms();
    const double page_ms = page_now_ms() - from;
    clock.held_ms += audio_from < 0 || audio_to < 0 ? page_ms : held_time_left_out(page_ms, audio_to - audio_from);
    clock.last_yield_ms = page_now_ms();
}

// The show thread gives the browser a turn: what it worked since its last turn counts as busy time.
void give_turn(void (*turn)(uint32_t), uint32_t ms)
{
    PageClock& clock = page_clock();
    clock.busy_ms += page_now_ms() - clock.last_yield_ms;
    turn(ms);
    clock.last_yield_ms = page_now_ms();
}

void yield_turn(uint32_t)
{
    page_yield();
}

// The show thread's interruption point (a seek arriving at its moment), never inside a follower.
void check_for_interruption()
{
    PageClock& clock = page_clock();
    if (clock.interruption_check != nullptr && !clock.telling)
        clock.interruption_check();
}

// Virtual time moves by ms; now and then the browser has its turn.
void advance_virtual_time(uint32_t ms)
{
    PageClock& clock = page_clock();
    if (clock.telling)
        return;
    clock.virtual_ms += ms;
    tell_followers();
    if (page_now_ms() - clock.last_yield_ms >= VIRTUAL_YIELD_MS) {
        give_turn(yield_turn, 0);
        wait_while_held();
    }
}

}  // namespace

double show_busy_ms()
{
    return page_clock().busy_ms;
}

uint64_t clock_now_ms()
{
    const PageClock& clock = page_clock();
    if (clock.virtual_time)
        return clock.virtual_ms;
    // While the show waits, held, its time stands where the wait began.
    const double page_ms = clock.waiting ? clock.waiting_from_ms : page_now_ms();
    return static_cast<uint64_t>(page_ms - clock.held_ms + clock.offset_ms);
}

void clock_sleep_ms(uint32_t ms)
{
    check_for_interruption();
    wait_while_held();
    if (page_clock().virtual_time) {
        advance_virtual_time(ms);
    } else {
        give_turn(page_sleep_ms, ms);
        wait_while_held();
        tell_followers();
    }
    check_for_interruption();
}

void clock_idle_poll()
{
    check_for_interruption();
    wait_while_held();
    PageClock& clock = page_clock();
    if (clock.virtual_time) {
        advance_virtual_time(1);
    } else {
        if (page_now_ms() - clock.last_yield_ms >= POLL_YIELD_MS) {
            give_turn(yield_turn, 0);
            wait_while_held();
        }
        tell_followers();
    }
    check_for_interruption();
}

// The page has no threads: the tick clock always takes the followers' path, under virtual time and page
// time alike.
void use_virtual_clock()
{
    PageClock& clock = page_clock();
    clock.virtual_time = true;
    clock.virtual_ms = 0;
}

void use_real_clock()
{
    page_clock().virtual_time = false;
}

bool clock_is_virtual()
{
    return true;
}

bool page_clock_in_virtual_time()
{
    return page_clock().virtual_time;
}

int follow_virtual_clock(ClockFollower follower)
{
    PageClock& clock = page_clock();
    const int id = clock.next_follower_id++;
    clock.followers.emplace_back(id, std::move(follower));
    return id;
}

void unfollow_virtual_clock(int id)
{
    std::erase_if(page_clock().followers, [id](const auto& entry) { return entry.first == id; });
}

void claim_show_thread() {}

void hold_show_thread()
{
    page_clock().held = true;
}

void release_show_thread()
{
    page_clock().held = false;
}

bool show_thread_waiting()
{
    return page_clock().waiting;
}

void jump_virtual_clock(uint64_t ms)
{
    page_clock().virtual_ms = ms;
}

// Page time goes on from the virtual time reached; the followers stay and follow it.
std::chrono::steady_clock::time_point hand_over_to_real_clock()
{
    PageClock& clock = page_clock();
    clock.offset_ms = static_cast<double>(clock.virtual_ms) - (page_now_ms() - clock.held_ms);
    clock.virtual_time = false;
    return std::chrono::steady_clock::now();
}

void set_interruption_check(InterruptionCheck check)
{
    page_clock().interruption_check = check;
}
