/*
 * Checks that reseeding with the same number replays the same 4000 integers, that another seed
 * gives a different run, and that the draws spread evenly over 0..RANDOM_MAX.
 */
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

TEST(ShowRandom, ASeedGivesTheSameSpreadOfIntegersEveryTime)
{
    auto draw = [](uint32_t seed) {
        seed_random(seed);
        std::vector<int> values(4000);
        for (int& v : values)
            v = random_integer();
        return values;
    };
    const std::vector<int> first = draw(RANDOM_START_SEED);
    EXPECT_EQ(draw(RANDOM_START_SEED), first);
    EXPECT_NE(draw(7), first);

    // Every value in 0..32767; the scenes take them modulo 3 and 10, so the low residues must be even.
    std::array<int, 10> by_ten{};
    int low = RANDOM_MAX, high = 0;
    for (int v : first) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, RANDOM_MAX);
        ++by_ten[v % 10];
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // 4000 draws over ten residues average 400 each, and the bounds allow 100 either way.
    for (int count : by_ten) {
        EXPECT_GT(count, 300);
        EXPECT_LT(count, 500);
    }
    EXPECT_LT(low, 100);
    EXPECT_GT(high, RANDOM_MAX - 100);
    // The generator's state is global, so the usual seed is put back for whatever runs next.
    seed_random(RANDOM_START_SEED);
}
