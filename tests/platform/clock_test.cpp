#include "platform/clock.h"
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct VirtualClockTest : testing::Test {
    void SetUp() override { use_virtual_clock(); }
    void TearDown() override { use_real_clock(); }
};

TEST_F(VirtualClockTest, TimeMovesOnlyWhenTheShowThreadSleepsOrPolls)
{
    EXPECT_EQ(clock_now_ms(), 0u);
    clock_sleep_ms(15);
    clock_idle_poll();
    clock_idle_poll();
    EXPECT_EQ(clock_now_ms(), 17u);

    // Another thread's sleep blocks in real time and leaves virtual time alone.
    std::thread other([] {
        clock_sleep_ms(2);
        clock_idle_poll();
    });
    other.join();
    EXPECT_EQ(clock_now_ms(), 17u);
}

TEST_F(VirtualClockTest, FollowersSeeEachMoveInTheOrderTheyWereAdded)
{
    std::vector<std::pair<char, uint64_t>> seen;
    int first = follow_virtual_clock([&](uint64_t now) { seen.emplace_back('a', now); });
    int second = follow_virtual_clock([&](uint64_t now) { seen.emplace_back('b', now); });
    clock_sleep_ms(5);
    unfollow_virtual_clock(first);
    clock_idle_poll();
    unfollow_virtual_clock(second);
    clock_sleep_ms(5);

    std::vector<std::pair<char, uint64_t>> expected{{'a', 5}, {'b', 5}, {'b', 6}};
    EXPECT_EQ(seen, expected);
}

TEST_F(VirtualClockTest, SwitchingBackGivesTheMonotonicClock)
{
    clock_sleep_ms(40);
    use_real_clock();
    EXPECT_FALSE(clock_is_virtual());
    EXPECT_GT(clock_now_ms(), 1000u);  // milliseconds since boot, far past 40
}

// A wait that polls without pausing between its polls spins a core on the real clock; under the virtual
// clock it shows as a long run of idle polls with no sleep between them.
TEST_F(VirtualClockTest, CountsTheLongestRunOfPollsWithoutAPause)
{
    EXPECT_EQ(longest_busy_poll_run().polls, 0u);
    for (int i = 0; i < 50; ++i) {  // a wait with its 1 ms pause: runs of one poll
        clock_idle_poll();
        clock_sleep_ms(1);
    }
    EXPECT_EQ(longest_busy_poll_run().polls, 1u);

    clock_sleep_ms(100);
    for (int i = 0; i < 40; ++i) {  // a spinning wait; a sleep of nothing is no pause
        clock_idle_poll();
        clock_sleep_ms(0);
    }
    const BusyPollRun spin = longest_busy_poll_run();
    EXPECT_EQ(spin.polls, 40u);
    EXPECT_EQ(spin.at_ms, 100u + 100 + 39) << "the virtual time of the run's last poll";
    clock_sleep_ms(1);
    clock_idle_poll();
    EXPECT_EQ(longest_busy_poll_run().polls, 40u) << "the longest run is kept";

    std::thread other([] {  // other threads' polls are not the show's waits
        for (int i = 0; i < 100; ++i)
            clock_idle_poll();
    });
    other.join();
    EXPECT_EQ(longest_busy_poll_run().polls, 40u);

    use_virtual_clock();
    EXPECT_EQ(longest_busy_poll_run().polls, 0u) << "a new virtual run starts afresh";
}

TEST(TimerDevice, OpensOnceAndOnlyAtOneMillisecond)
{
    ASSERT_EQ(timer_device_open(), 0);
    EXPECT_EQ(timer_device_open(), -1);
    EXPECT_EQ(timer_device_set_resolution(1), 0);
    EXPECT_EQ(timer_device_set_resolution(10), -1);
    timer_device_close();
    EXPECT_EQ(timer_device_set_resolution(1), -1);

    simulate_missing_timer_device(true);
    EXPECT_EQ(timer_device_open(), -1);
    simulate_missing_timer_device(false);
    ASSERT_EQ(timer_device_open(), 0);
    timer_device_close();
}

TEST(TimerDevice, CounterFollowsTheClockSeam)
{
    use_virtual_clock();
    clock_sleep_ms(100);
    ASSERT_EQ(timer_device_open(), 0);
    clock_sleep_ms(42);
    EXPECT_EQ(timer_device_counter(), 42u);
    timer_device_close();
    use_real_clock();
}

TEST(TimerDevice, InterruptEndsAWaitAndEveryLaterOne)
{
    TimerWait wait;
    bool first = true;
    bool second = true;
    std::thread waiter([&] {
        first = timer_device_wait(wait, 60'000);
        second = timer_device_wait(wait, 60'000);
    });
    timer_device_interrupt(wait);
    waiter.join();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

// The full-screen program's pause: the show thread stops at its next sleep or poll and goes on from there;
// other threads' sleeps are not held.
TEST(ShowThreadHold, HeldShowThreadStopsAtItsNextSleepOrPollAndGoesOnFromThere)
{
    constexpr int FRAMES = 200;
    std::atomic<int> frames{0};
    std::atomic<bool> clock_ready{false};
    std::thread show([&] {
        use_virtual_clock();
        clock_ready = true;
        for (int i = 0; i < FRAMES; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // drawing a frame takes real time
            clock_sleep_ms(10);
            clock_idle_poll();
            ++frames;
        }
    });
    auto wait_for = [](auto condition) {
        for (int i = 0; i < 2000 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return condition();
    };
    ASSERT_TRUE(wait_for([&] { return clock_ready.load() && frames >= 10; }));

    for (int cycle = 0; cycle < 5; ++cycle) {
        hold_show_thread();
        ASSERT_TRUE(wait_for([] { return show_thread_waiting(); })) << "cycle " << cycle;
        const int stopped_at = frames;
        const uint64_t stopped_ms = clock_now_ms();
        clock_sleep_ms(5);  // this thread is not the show thread: not held
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(frames.load(), stopped_at) << "no frame while held";
        EXPECT_EQ(clock_now_ms(), stopped_ms) << "virtual time stands still";
        hold_show_thread();  // a second hold changes nothing
        release_show_thread();
        ASSERT_TRUE(wait_for([&] { return frames > stopped_at + 5 || frames == FRAMES; }));
        EXPECT_FALSE(show_thread_waiting());
    }
    show.join();
    EXPECT_EQ(frames.load(), FRAMES);
    EXPECT_EQ(clock_now_ms(), FRAMES * 11u) << "every sleep and poll of the run counted once, none lost or added";
    use_real_clock();
}

}  // namespace
