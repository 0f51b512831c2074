#include "platform/clock.h"

#include <atomic>
#include <chrono>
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

    std::mutex followers_mutex;
    std::vector<std::pair<int, std::shared_ptr<ClockFollower>>> followers;
    int next_follower_id = 1;
};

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
    uint64_t now = clock.now_ms.fetch_add(ms) + ms;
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

}  // namespace

uint64_t clock_now_ms()
{
    if (virtual_clock().on.load())
        return virtual_clock().now_ms.load();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void clock_sleep_ms(uint32_t ms)
{
    if (on_virtual_show_thread()) {
        advance_virtual_time(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void clock_idle_poll()
{
    if (on_virtual_show_thread())
        advance_virtual_time(1);
}

void use_virtual_clock()
{
    VirtualClock& clock = virtual_clock();
    clock.show_thread = std::this_thread::get_id();
    clock.now_ms.store(0);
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
