#include "runtime/tick_clock.h"

#include "platform/clock.h"
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct VirtualTicks : testing::Test {
    void SetUp() override
    {
        use_virtual_clock();
        create_tick_semaphore();
        ASSERT_EQ(timer_open(), 0);
        ASSERT_EQ(timer_start_periodic(TICK_PERIOD_UNITS, post_tick), 0);
    }
    void TearDown() override
    {
        timer_close();
        use_real_clock();
    }
};

TEST_F(VirtualTicks, AccumulatorTurns15MsWaitsIntoTicksOf15_6246Ms)
{
    // Total ticks posted by a given virtual time: one wait ends every 15 ms, and a tick is posted each
    // time the waits add up to another 15.6246 ms, so 25 waits give 24 ticks.
    struct Case {
        uint64_t at_ms;
        int ticks;
    };
    const Case cases[] = {
        {14, 0}, {15, 0}, {29, 0}, {30, 1}, {45, 2}, {360, 23}, {375, 24}, {390, 24}, {405, 25},
        {750, 48}, {1000, 63}, {60'000, 3840}, {600'000, 38400},
    };
    int total = 0;
    for (const Case& c : cases) {
        clock_sleep_ms(static_cast<uint32_t>(c.at_ms - clock_now_ms()));
        total += take_ticks();
        EXPECT_EQ(total, c.ticks) << "at " << c.at_ms << " ms";
    }
}

TEST_F(VirtualTicks, BusyWaitForTicksEndsAtTheTickThatCompletesIt)
{
    // Each empty take moves virtual time by 1 ms, so the wait ends when the 200th tick is posted:
    // at the end of wait 209 (209 x 15 ms / 15.6246 ms = 200.6).
    int total = 0;
    while (total < 200)
        total += take_ticks();
    EXPECT_EQ(total, 200);
    EXPECT_EQ(clock_now_ms(), 3135u);
}

TEST_F(VirtualTicks, ResetDropsTicksAndTakeReadsEachTickOnce)
{
    clock_sleep_ms(1000);
    reset_ticks();
    EXPECT_EQ(take_ticks(), 0);
    clock_sleep_ms(375);
    EXPECT_EQ(take_ticks(), 24);
    EXPECT_EQ(take_ticks(), 0);
}

TEST_F(VirtualTicks, StoppedClockPostsNothing)
{
    clock_sleep_ms(100);
    ASSERT_EQ(timer_stop_periodic(1), 0);
    take_ticks();
    clock_sleep_ms(1000);
    EXPECT_EQ(take_ticks(), 0);
}

TEST(TickClock, FullScreenCallbackPostsOnlyWhileTicking)
{
    use_virtual_clock();
    create_tick_semaphore();
    ASSERT_EQ(timer_open(), 0);
    ticking_flag = 1;
    ASSERT_EQ(timer_start_periodic(TICK_PERIOD_UNITS, post_tick_while_ticking), 0);
    clock_sleep_ms(375);
    ticking_flag = 0;  // paused: nothing piles up
    clock_sleep_ms(10'000);
    ticking_flag = 1;
    clock_sleep_ms(375);
    EXPECT_EQ(take_ticks(), 48);
    timer_close();
    use_real_clock();
}

TEST(TickClock, CallsInTheWrongStateGiveTheirErrorCodes)
{
    timer_close();  // closed: nothing happens
    EXPECT_EQ(timer_start_periodic(TICK_PERIOD_UNITS, post_tick), -1);
    EXPECT_EQ(timer_stop_periodic(1), -1);

    ASSERT_EQ(timer_open(), 0);
    EXPECT_EQ(timer_open(), -1);
    EXPECT_EQ(timer_start_periodic(1193, post_tick), -3);  // 0.99985 ms
    EXPECT_EQ(timer_stop_periodic(1), -2);                 // the refused record did not join the list
    EXPECT_EQ(timer_start_periodic(1194, post_tick), 0);   // 1.0007 ms
    EXPECT_EQ(timer_stop_periodic(2), -2);
    EXPECT_EQ(timer_stop_periodic(1), 0);
    EXPECT_EQ(timer_stop_periodic(1), -2);
    timer_close();
    timer_close();

    simulate_missing_timer_device(true);
    EXPECT_EQ(timer_open(), -1);
    simulate_missing_timer_device(false);
}

std::atomic<int> real_ticks{0};

TEST(TickClock, RealTickThreadPostsUntilClosed)
{
    ASSERT_EQ(timer_open(), 0);
    ASSERT_EQ(timer_start_periodic(TICK_PERIOD_UNITS, [] { real_ticks.fetch_add(1); }), 0);
    for (int i = 0; i < 500 && real_ticks.load() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    timer_close();
    int after_close = real_ticks.load();
    EXPECT_GE(after_close, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(real_ticks.load(), after_close);
}

}  // namespace
