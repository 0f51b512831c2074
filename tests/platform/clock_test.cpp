#include "platform/clock.h"
#include "platform/timer.h"

#include <gtest/gtest.h>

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

}  // namespace
